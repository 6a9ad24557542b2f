#include "audio/output/SdlOutput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>

namespace audio {

std::mutex& sdlSubsystemMutex() {
    static std::mutex mutex;
    return mutex;
}

// One SDL device and the engines' mixers it plays. Drivers such as dummy and
// disk open one device only, so engines that ask for the same device at the
// same rate share it. The mixer table changes only under SDL_LockAudioDevice
// (SDL holds that lock around the callback anyway) or while the device is
// closed.
struct SdlSharedDevice {
    static constexpr std::size_t kMixers = 16;
    SDL_AudioDeviceID id = 0; // 0 while suspended (closed until the next play)
    std::string name;         // "" = the system's default
    std::uint32_t rate = 0;
    std::size_t frames = 0;
    std::array<Mixer*, kMixers> mixers{};
    std::vector<float> scratch; // one block, allocated at open
    int users = 0;
    int activeUsers = 0; // engines that have something playing; paused at 0
};
namespace {

std::mutex& subsystemMutex() {
    return sdlSubsystemMutex();
}
int subsystemUsers = 0; // guarded by subsystemMutex()

using SharedDevice = SdlSharedDevice;

// Never destroyed: a program that ends through exit() while it plays (Qt's
// X11 platform does when the display goes away) runs the static destructors
// while SDL's device threads still call the callback with these devices.
std::vector<std::unique_ptr<SharedDevice>>& sharedDevices() { // guarded by subsystemMutex()
    static auto* devices = new std::vector<std::unique_ptr<SharedDevice>>;
    return *devices;
}

void callback(void* user, Uint8* stream, int length);

// Opens the SDL device of `shared` paused (its first open, or again after a
// suspension with the same name, rate and block).
bool openDevice(SharedDevice& shared, std::string& error) { // under subsystemMutex()
    SDL_AudioSpec want{};
    want.freq = int(shared.rate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Uint16(deviceBlockFrames(shared.rate));
    want.callback = callback;
    want.userdata = &shared;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
        shared.name.empty() ? nullptr : shared.name.c_str(), 0, &want, &have, 0);
    if (id == 0) {
        error = SDL_GetError();
        return false;
    }
    shared.frames = have.samples;
    if (shared.scratch.size() < std::size_t(have.samples) * 2)
        shared.scratch.assign(std::size_t(have.samples) * 2, 0.0f);
    for (Mixer* mixer : shared.mixers)
        if (mixer) mixer->setDeviceLatency(shared.frames);
    shared.id = id;
    return true;
}

// Runs the device while one of its engines plays, pauses it otherwise (a
// suspended device is opened again first). SDL keeps feeding the system
// silence while a device is paused, so a resumed device is heard as soon as
// a running one would be.
bool applyActivity(SharedDevice& shared) { // under subsystemMutex()
    if (shared.activeUsers > 0 && shared.id == 0) {
        std::string error;
        if (!openDevice(shared, error)) return false;
    }
    if (shared.id != 0) SDL_PauseAudioDevice(shared.id, shared.activeUsers > 0 ? 0 : 1);
    return true;
}

void callback(void* user, Uint8* stream, int length) {
    auto* device = static_cast<SharedDevice*>(user);
    auto* out = reinterpret_cast<float*>(stream);
    const std::size_t frames = std::size_t(length) / (2 * sizeof(float));
    bool first = true;
    for (Mixer* mixer : device->mixers) {
        if (!mixer) continue;
        if (first) {
            mixer->mix(out, frames);
            first = false;
            continue;
        }
        if (device->scratch.size() < frames * 2) continue; // never: sized at open
        mixer->mix(device->scratch.data(), frames);
        for (std::size_t i = 0; i < frames * 2; ++i)
            out[i] = std::clamp(out[i] + device->scratch[i], -1.0f, 1.0f);
    }
    if (first) std::fill(out, out + frames * 2, 0.0f);
}

} // namespace

SdlAudioSubsystem::SdlAudioSubsystem() {
    std::lock_guard lock(subsystemMutex());
    if (subsystemUsers == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    }
    ++subsystemUsers;
    ok_ = true;
}

SdlAudioSubsystem::~SdlAudioSubsystem() {
    if (!ok_) return;
    std::lock_guard lock(subsystemMutex());
    if (--subsystemUsers == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_Quit();
    }
}

std::uint32_t deviceBlockFrames(std::uint32_t rate) {
    if (rate == 0) return 1024;
    std::uint32_t best = 0;
    double bestError = 0;
    for (std::uint32_t frames = 128; frames <= 16384; frames *= 2) {
        const double ms = double(frames) * 1000.0 / double(rate);
        if (ms < 10.0 || ms > 50.0) continue;
        // How much faster than real time a whole-millisecond sleep runs;
        // of equal ones the longer block (fewer wake-ups of the device).
        const double error = ms / std::floor(ms) - 1.0;
        if (best == 0 || error <= bestError + 1e-9) {
            best = frames;
            bestError = error;
        }
    }
    if (best != 0) return best;
    // Very low or very high rates: the power of two nearest 20 ms.
    std::uint32_t frames = 128;
    while (frames < 16384 && std::uint64_t(frames) * 1000 < std::uint64_t(rate) * 20)
        frames *= 2;
    return frames;
}

std::vector<std::string> SdlAudioSubsystem::deviceNames(bool capture) const {
    std::vector<std::string> names;
    if (!ok_) return names;
    std::lock_guard lock(subsystemMutex());
    const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0);
        names.emplace_back(name ? name : "");
    }
    return names;
}

bool SdlOutput::open(Mixer& mixer, std::uint32_t rate, std::string& error) {
    close();
    mixer_ = &mixer;
    const int device = deviceNumber_;
    subsystem_ = std::make_unique<SdlAudioSubsystem>();
    if (!subsystem_->ok()) {
        error = SDL_GetError();
        subsystem_.reset();
        return false;
    }
    std::string name;
    if (device > 0) {
        const auto names = subsystem_->deviceNames(false);
        if (std::size_t(device) > names.size()) {
            error = "no such device";
            subsystem_.reset();
            return false;
        }
        name = names[std::size_t(device - 1)];
    }
    const bool opened = [&] {
        std::lock_guard lock(subsystemMutex());
        for (auto& shared : sharedDevices()) {
            if (shared->name != name) continue;
            if (shared->rate != rate) {
                error = "device already open at another rate";
                return false;
            }
            auto free = std::find(shared->mixers.begin(), shared->mixers.end(), nullptr);
            if (free == shared->mixers.end()) {
                error = "too many engines on one device";
                return false;
            }
            if (shared->id != 0) SDL_LockAudioDevice(shared->id);
            *free = &mixer;
            if (shared->id != 0) SDL_UnlockAudioDevice(shared->id);
            ++shared->users;
            shared_ = shared.get();
            rate_ = rate;
            mixer.setDeviceLatency(shared->frames);
            mixer.setRunning(true);
            return true;
        }
        auto shared = std::make_unique<SharedDevice>();
        shared->name = name;
        shared->rate = rate;
        shared->mixers[0] = &mixer;
        shared->users = 1;
        if (!openDevice(*shared, error)) return false; // opened paused: a play starts it
        shared_ = shared.get();
        sharedDevices().push_back(std::move(shared));
        rate_ = rate;
        mixer.setRunning(true);
        return true;
    }();
    if (!opened) {
        subsystem_.reset();
        mixer_ = nullptr;
    }
    return opened;
}

bool SdlOutput::setActive(bool active) {
    std::lock_guard lock(subsystemMutex());
    if (!shared_) return false;
    if (active != active_) {
        active_ = active;
        shared_->activeUsers += active ? 1 : -1;
    }
    if (applyActivity(*shared_)) return true;
    // The device could not be opened again: nothing plays.
    active_ = false;
    --shared_->activeUsers;
    return false;
}

void SdlOutput::suspend() {
    std::lock_guard lock(subsystemMutex());
    if (!shared_ || shared_->activeUsers > 0 || shared_->id == 0) return;
    SDL_CloseAudioDevice(shared_->id); // joins the device thread
    shared_->id = 0;
}

bool SdlOutput::suspended() const {
    std::lock_guard lock(subsystemMutex());
    return shared_ && shared_->id == 0;
}

void SdlOutput::close() {
    if (shared_) {
        std::lock_guard lock(subsystemMutex());
        SharedDevice& shared = *shared_;
        if (active_) {
            active_ = false;
            --shared.activeUsers;
        }
        if (--shared.users == 0) {
            if (shared.id != 0) SDL_CloseAudioDevice(shared.id); // joins the device thread
            std::erase_if(sharedDevices(), [&](const auto& d) { return d.get() == &shared; });
        } else {
            if (shared.id != 0) SDL_LockAudioDevice(shared.id);
            std::replace(shared.mixers.begin(), shared.mixers.end(), mixer_,
                         static_cast<Mixer*>(nullptr));
            if (shared.id != 0) SDL_UnlockAudioDevice(shared.id);
            applyActivity(shared);
        }
        mixer_->setRunning(false);
        shared_ = nullptr;
    }
    subsystem_.reset();
}

} // namespace audio
