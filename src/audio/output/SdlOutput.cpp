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

namespace {

std::mutex& subsystemMutex() {
    return sdlSubsystemMutex();
}
int subsystemUsers = 0; // guarded by subsystemMutex()

// One opened SDL device and the engines' mixers it plays. Drivers such as
// dummy and disk open one device only, so engines that ask for the same
// device at the same rate share it. The mixer table changes only under
// SDL_LockAudioDevice (SDL holds that lock around the callback anyway).
struct SharedDevice {
    static constexpr std::size_t kMixers = 16;
    SDL_AudioDeviceID id = 0;
    std::string name;
    std::uint32_t rate = 0;
    std::size_t frames = 0;
    std::array<Mixer*, kMixers> mixers{};
    std::vector<float> scratch; // one block, allocated at open
    int users = 0;
    int activeUsers = 0; // engines that have something playing; paused at 0
};
std::vector<std::unique_ptr<SharedDevice>>& sharedDevices() { // guarded by subsystemMutex()
    static std::vector<std::unique_ptr<SharedDevice>> devices;
    return devices;
}

SharedDevice* findShared(SDL_AudioDeviceID id) { // under subsystemMutex()
    for (auto& shared : sharedDevices())
        if (shared->id == id) return shared.get();
    return nullptr;
}

// Runs the device while one of its engines plays, pauses it otherwise. SDL
// keeps feeding the system silence while a device is paused, so a resumed
// device is heard as soon as a running one would be.
void applyActivity(SharedDevice& shared) { // under subsystemMutex()
    SDL_PauseAudioDevice(shared.id, shared.activeUsers > 0 ? 0 : 1);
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
        // How much faster than real time a whole-millisecond sleep runs.
        const double error = ms / std::floor(ms) - 1.0;
        if (best == 0 || error < bestError - 1e-9) {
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
    const char* name = nullptr;
    std::string chosen;
    if (device > 0) {
        const auto names = subsystem_->deviceNames(false);
        if (std::size_t(device) > names.size()) {
            error = "no such device";
            subsystem_.reset();
            return false;
        }
        chosen = names[std::size_t(device - 1)];
        name = chosen.c_str();
    }
    const bool opened = [&] {
        std::lock_guard lock(subsystemMutex());
        const std::string key = name ? name : "";
        for (auto& shared : sharedDevices()) {
            if (shared->name != key) continue;
            if (shared->rate != rate) {
                error = "device already open at another rate";
                return false;
            }
            auto free = std::find(shared->mixers.begin(), shared->mixers.end(), nullptr);
            if (free == shared->mixers.end()) {
                error = "too many engines on one device";
                return false;
            }
            SDL_LockAudioDevice(shared->id);
            *free = &mixer;
            SDL_UnlockAudioDevice(shared->id);
            ++shared->users;
            device_ = shared->id;
            rate_ = rate;
            mixer.setDeviceLatency(shared->frames);
            mixer.setRunning(true);
            return true;
        }
        auto shared = std::make_unique<SharedDevice>();
        SDL_AudioSpec want{};
        want.freq = int(rate);
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = Uint16(deviceBlockFrames(rate));
        want.callback = callback;
        want.userdata = shared.get();
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (id == 0) {
            error = SDL_GetError();
            return false;
        }
        shared->id = id;
        shared->name = key;
        shared->rate = rate;
        shared->frames = have.samples;
        shared->scratch.assign(std::size_t(have.samples) * 2 * 4, 0.0f);
        shared->mixers[0] = &mixer;
        shared->users = 1;
        sharedDevices().push_back(std::move(shared));
        device_ = id;
        rate_ = rate;
        mixer.setDeviceLatency(have.samples);
        mixer.setRunning(true);
        // Opened paused: the first play starts it (setActive).
        return true;
    }();
    if (!opened) subsystem_.reset();
    return opened;
}

void SdlOutput::setActive(bool active) {
    std::lock_guard lock(subsystemMutex());
    if (device_ == 0 || active == active_) return;
    SharedDevice* shared = findShared(device_);
    if (!shared) return;
    active_ = active;
    shared->activeUsers += active ? 1 : -1;
    applyActivity(*shared);
}

void SdlOutput::close() {
    if (device_ != 0) {
        std::lock_guard lock(subsystemMutex());
        auto& devices = sharedDevices();
        for (auto it = devices.begin(); it != devices.end(); ++it) {
            SharedDevice& shared = **it;
            if (shared.id != device_) continue;
            if (active_) {
                active_ = false;
                --shared.activeUsers;
            }
            if (--shared.users == 0) {
                SDL_CloseAudioDevice(shared.id); // joins the device thread
                devices.erase(it);
            } else {
                SDL_LockAudioDevice(shared.id);
                std::replace(shared.mixers.begin(), shared.mixers.end(), mixer_,
                             static_cast<Mixer*>(nullptr));
                SDL_UnlockAudioDevice(shared.id);
                applyActivity(shared);
            }
            break;
        }
        mixer_->setRunning(false);
        device_ = 0;
    }
    subsystem_.reset();
}

} // namespace audio
