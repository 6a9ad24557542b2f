/*
 * Captures audio through an SDL device and passes each block to the handler given to open(). The
 * device starts paused; setState() runs or pauses it, and callback() hands blocks on only while
 * the state is Playing. The atomic state_ is shared with the capture thread, while control_
 * serialises the calls that touch the device.
 */
#include "audio/record/Recorder.h"

#include "audio/EngineTypes.h"

#include <SDL2/SDL.h>

#include <mutex>

namespace audio {

std::unique_ptr<Recorder> Recorder::open(const std::string& device, std::uint32_t rate,
                                         std::uint32_t channels, BlockHandler handler,
                                         std::string& error) {
    std::unique_ptr<Recorder> recorder(new Recorder);
    recorder->subsystem_ = std::make_unique<SdlAudioSubsystem>();
    if (!recorder->subsystem_->ok()) {
        error = SDL_GetError();
        return nullptr;
    }
    recorder->handler_ = std::move(handler);
    recorder->channels_ = channels;
    recorder->state_.store(ActiveState::Paused);
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(channels);
    want.samples = 1024;
    want.callback = &Recorder::callback;
    want.userdata = recorder.get();
    SDL_AudioSpec have{};
    // Declared after recorder so that a failed open releases this mutex first; destroying the
    // recorder also destroys subsystem_, whose destructor takes the same mutex.
    std::lock_guard lock(sdlSubsystemMutex());
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have, 0);
    if (id == 0) {
        error = SDL_GetError();
        return nullptr;
    }
    recorder->device_ = id;
    recorder->blockFrames_ = have.samples;
    return recorder;
}

Recorder::~Recorder() {
    close();
}

void Recorder::close() {
    std::lock_guard control(control_);
    // Set before the device is closed, so a block arriving meanwhile is dropped instead of
    // reaching the handler.
    state_.store(ActiveState::Stopped);
    if (device_ == 0) return;
    std::lock_guard lock(sdlSubsystemMutex());
    SDL_CloseAudioDevice(device_); // joins the capture thread
    device_ = 0;
}

void Recorder::setState(ActiveState state) {
    std::lock_guard control(control_);
    if (device_ == 0) return;
    // Stored before the device is resumed, otherwise callback() could drop the first block.
    state_.store(state);
    if (device_ != 0) SDL_PauseAudioDevice(device_, state == ActiveState::Playing ? 0 : 1);
}

void Recorder::callback(void* user, std::uint8_t* stream, int length) {
    auto* self = static_cast<Recorder*>(user);
    if (self->state_.load() != ActiveState::Playing || self->channels_ == 0) return;
    auto* frames = reinterpret_cast<float*>(stream);
    const std::size_t count = std::size_t(length) / (sizeof(float) * self->channels_);
    if (!self->handler_(frames, count)) {
        // Only this thread moves PLAYING to STOPPED here; a caller may have
        // paused or stopped meanwhile, which stands.
        ActiveState expected = ActiveState::Playing;
        // The device itself is not paused here; later blocks end at the state check above until
        // setState() is called.
        self->state_.compare_exchange_strong(expected, ActiveState::Stopped);
    }
}

} // namespace audio
