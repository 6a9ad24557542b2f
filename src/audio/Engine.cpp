// Set-up of the engine: output device, update thread, configuration, the
// handle table, freeing.

#include "audio/Engine.h"

#include "audio/Channel.h"
#include "audio/analysis/Spectrum.h"
#include "audio/output/Mixer.h"
#include "audio/output/SdlOutput.h"
#include "audio/record/Recorder.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

namespace audio {
namespace {

// Taken from the steady clock, which never steps back, so the unsigned differences in getCPU()
// cannot wrap when the system time is changed.
std::uint64_t wallNs() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

} // namespace

Channel::~Channel() {
    recorder.reset(); // joins the capture thread before the rest goes
    if (resampler) swr_free(&resampler);
}

Engine::Engine() : mixer_(std::make_unique<Mixer>()) {}

// Recording has its own end because free() leaves recording channels in the table; free() itself
// would fail on an engine that is not initialised.
Engine::~Engine() {
    recordFree();
    if (initialised_.load()) free();
}

bool Engine::init(int device, std::uint32_t freq, std::uint32_t /*flags*/) {
    std::lock_guard setup(setupMutex_);
    if (initialised_.load()) return fail(ErrorCode::Already);
    if (freq < 1000 || freq > 384000) return fail(ErrorCode::Freq);
    if (device < -1) return fail(ErrorCode::Device);
    // Device 0 passes a null output, which initLocked() takes as decoding only. A numbered device
    // that will not open reports Device, the default one (-1) reports Init.
    return initLocked(device != 0 ? std::make_unique<SdlOutput>(device) : nullptr, freq,
                      device > 0 ? ErrorCode::Device : ErrorCode::Init);
}

bool Engine::initWithOutput(std::unique_ptr<Output> output, std::uint32_t freq) {
    std::lock_guard setup(setupMutex_);
    if (!output) return fail(ErrorCode::IllParam);
    return initLocked(std::move(output), freq, ErrorCode::Init);
}

// The caller holds setupMutex_. The output is opened before any member changes, so a failed open
// leaves the engine as it was and the new output is destroyed on return.
bool Engine::initLocked(std::unique_ptr<Output> output, std::uint32_t freq, ErrorCode openError) {
    if (initialised_.load()) return fail(ErrorCode::Already);
    if (freq < 1000 || freq > 384000) return fail(ErrorCode::Freq);
    if (output) {
        std::string why;
        if (!output->open(*mixer_, freq, why)) return fail(openError);
        output->setRefill([this] { fillPlaying(); });
    }
    outputOpen_.store(output != nullptr);
    {
        std::lock_guard lock(activityMutex_);
        // Also destroys the closed output that an earlier free() left here.
        output_ = std::move(output);
        outputActive_ = false;
    }
    outputRate_.store(freq);
    // Undoes a stop() from an earlier run, which would otherwise keep the new one paused.
    mixer_->setPaused(false);
    {
        std::lock_guard lock(wakeMutex_);
        // An earlier free() left this true; it has to be cleared before the new thread starts, or
        // that thread would find the old order to quit.
        quit_ = false;
    }
    try {
        updateThread_ = std::thread([this] { updateLoop(); });
    } catch (const std::system_error&) {
        // No thread to be had: the engine stays as it was before init.
        outputOpen_.store(false);
        if (output_) output_->close();
        {
            std::lock_guard lock(activityMutex_);
            output_.reset();
        }
        return fail(ErrorCode::Init);
    }
    // Set once the output and the thread both exist, since other calls test this flag without
    // taking setupMutex_.
    initialised_.store(true);
    ok();
    return true;
}

// Works in a fixed order: take the channels out of the table, release them, join the update
// thread, close the output. The copied pointers keep each channel alive between leaving the table
// and its release, which runs without tableMutex_.
bool Engine::free() {
    std::lock_guard setup(setupMutex_);
    if (!initialised_.load()) return fail(ErrorCode::Init);
    std::vector<std::shared_ptr<Channel>> all;
    {
        std::lock_guard lock(tableMutex_);
        for (auto& [handle, channel] : channels_)
            all.push_back(channel);
        fonts_.clear();
        effectOwners_.clear();
        defaultFonts_.clear();
    }
    // Recording channels live on after free(): recordFree() ends them.
    std::erase_if(all, [](const auto& channel) { return channel->recorder != nullptr; });
    {
        std::lock_guard lock(tableMutex_);
        for (auto& channel : all)
            channels_.erase(channel->handle);
    }
    for (auto& channel : all)
        release(channel);
    all.clear();
    {
        std::lock_guard lock(wakeMutex_);
        // Changed under the mutex so that a thread about to wait cannot miss it. The lock ends
        // before the join, because a waking thread has to take it again.
        quit_ = true;
    }
    wakeCondition_.notify_all();
    // Joined before the output closes, as the update thread switches that output on and off.
    if (updateThread_.joinable()) updateThread_.join();
    outputOpen_.store(false);
    if (output_) output_->close();
    {
        std::lock_guard lock(activityMutex_);
        outputActive_ = false; // the closed output stays until the next init
    }
    initialised_.store(false);
    ok();
    return true;
}

bool Engine::stop() {
    if (!initialised_.load()) return fail(ErrorCode::Init);
    mixer_->setPaused(true);
    ok();
    return true;
}

bool Engine::start() {
    if (!initialised_.load()) return fail(ErrorCode::Init);
    mixer_->setPaused(false);
    ok();
    return true;
}

bool Engine::setVolume(float volume) {
    if (!initialised_.load()) return fail(ErrorCode::Init);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(volume >= 0.0f && volume <= 1.0f)) return fail(ErrorCode::IllParam);
    mixer_->setMasterVolume(volume);
    ok();
    return true;
}

float Engine::getVolume() const {
    return mixer_->masterVolume();
}

// Gives the busy time of the update thread and the mixer as a share of the wall time since the
// last sample: 50 ms busy in 500 ms gives 10. The first call only takes a sample and returns 0.
float Engine::getCPU() {
    std::lock_guard lock(cpuMutex_);
    const std::uint64_t busy = updateCpuNs_.load() + mixer_->cpuNanoseconds();
    const std::uint64_t now = wallNs();
    if (cpuLastWallNs_ == 0) {
        cpuLastWallNs_ = now;
        cpuLastNs_ = busy;
        return 0.0f;
    }
    // Calls less than 0.2 s after the last sample get the previous figure again, which keeps very
    // short spans from making it jump.
    if (now - cpuLastWallNs_ >= 200'000'000u) {
        cpuLast_ = float(double(busy - cpuLastNs_) * 100.0 / double(now - cpuLastWallNs_));
        cpuLastWallNs_ = now;
        cpuLastNs_ = busy;
    }
    return cpuLast_;
}

bool Engine::setConfig(ConfigOption option, std::uint32_t value) {
    switch (option) {
    case ConfigOption::Buffer:
        // Out-of-range numbers are pulled to the nearest limit without an error: 5 becomes 10 and
        // 9000 becomes 5000. NetPlaylist below refuses them instead.
        bufferMs_.store(std::clamp<std::uint32_t>(value, 10, 5000));
        break;
    case ConfigOption::NetPrebuf:
        netPrebuf_.store(std::min<std::uint32_t>(value, 100));
        break;
    case ConfigOption::NetPlaylist:
        if (value > 2) return fail(ErrorCode::IllParam);
        netPlaylist_.store(value);
        break;
    case ConfigOption::NetOpenLimit:
        netOpenLimitMs_.store(std::clamp<std::uint32_t>(value, 100, 600000));
        break;
    default:
        return fail(ErrorCode::IllType);
    }
    ok();
    return true;
}

std::uint32_t Engine::getConfig(ConfigOption option) const {
    switch (option) {
    case ConfigOption::Buffer:
        return bufferMs_.load();
    case ConfigOption::NetPrebuf:
        return netPrebuf_.load();
    case ConfigOption::NetPlaylist:
        return netPlaylist_.load();
    case ConfigOption::NetOpenLimit:
        return netOpenLimitMs_.load();
    default:
        return kBadData;
    }
}

bool Engine::setConfigPtr(ConfigOption option, const char* text) {
    std::lock_guard lock(tableMutex_);
    switch (option) {
    case ConfigOption::NetProxy:
        // Null and empty text both clear the proxy, so getConfigPtr() then returns nullopt, as it
        // also does for an unknown option.
        if (text && *text)
            proxy_ = std::string(text);
        else
            proxy_.reset();
        break;
    case ConfigOption::MidiDefaultFont:
        midiDefaultFont_ = text ? text : "";
        break;
    case ConfigOption::CdDevice:
        cdDevice_ = text ? text : "";
        break;
    default:
        error_.store(ErrorCode::IllType);
        return false;
    }
    error_.store(ErrorCode::Ok);
    return true;
}

std::optional<std::string> Engine::getConfigPtr(ConfigOption option) const {
    std::lock_guard lock(tableMutex_);
    switch (option) {
    case ConfigOption::NetProxy:
        return proxy_;
    case ConfigOption::MidiDefaultFont:
        return midiDefaultFont_;
    case ConfigOption::CdDevice:
        return cdDevice_;
    default:
        return std::nullopt;
    }
}

// Returns a shared pointer, so the channel outlives the table lock even if another thread frees
// the handle meanwhile. A failure sets the error code; success leaves it alone, so callers finish
// with ok().
std::shared_ptr<Channel> Engine::find(Handle handle) {
    if (handle == 0) {
        error_.store(ErrorCode::BadHandle);
        return nullptr;
    }
    std::lock_guard lock(tableMutex_);
    auto at = channels_.find(handle);
    if (at == channels_.end()) {
        error_.store(ErrorCode::BadHandle);
        return nullptr;
    }
    return at->second;
}

Handle Engine::newHandle() {
    // Handles only grow: a freed handle never names a new object.
    const Handle handle = nextHandle_++;
    // 0 stands for no handle, so a counter that wraps skips it.
    if (nextHandle_ == 0) nextHandle_ = 1;
    return handle;
}

// Also drops entries whose channel is already gone. Those are tested first, so a null `a` or `b`
// matches no live owner.
void Engine::forgetEffects(const Channel* a, const Channel* b) {
    std::erase_if(effectOwners_, [&](const auto& entry) {
        const std::shared_ptr<Channel> owner = entry.second.lock();
        return !owner || owner.get() == a || owner.get() == b;
    });
}

Handle Engine::add(std::shared_ptr<Channel> channel) {
    std::lock_guard lock(tableMutex_);
    const Handle handle = newHandle();
    // Set before the channel enters the table, so whoever finds it there sees its handle.
    channel->handle = handle;
    channels_.emplace(handle, std::move(channel));
    return handle;
}

// Callers take the channel out of the table first, so that no new call can find it while it is
// being shut down.
void Engine::release(const std::shared_ptr<Channel>& channel) {
    // The capture thread takes the channel's mutex: close it first, unlocked.
    if (channel->recorder) channel->recorder->close();
    std::vector<std::shared_ptr<EncoderEntry>> encoders;
    {
        std::lock_guard lock(channel->mutex);
        // Moved out so that they are finished after the channel's mutex is let go: tableMutex_,
        // which guards encoders_, may not be taken under it.
        encoders.swap(channel->encoders);
        if (channel->playback) {
            channel->playback->state.store(ActiveState::Stopped);
            mixer_->detach(channel->slot);
            channel->slot = -1;
        }
    }
    finishEncoders(std::move(encoders));
}

bool Engine::streamFree(Handle stream) {
    std::shared_ptr<Channel> channel = find(stream);
    if (!channel) return false;
    if (channel->isMusic) return fail(ErrorCode::BadHandle);
    std::shared_ptr<Channel> source;
    {
        std::lock_guard lock(tableMutex_);
        channels_.erase(stream);
        // A tempo stream that owns its source takes it along. Both leave the table under one lock,
        // so no look-up finds the source still there after its tempo stream has gone.
        if (channel->sourceChannel && channel->freeSource) {
            source = channel->sourceChannel;
            channels_.erase(source->handle);
        }
        forgetEffects(channel.get(), source.get());
    }
    // The tempo stream goes first, since it is the one that reads from the source.
    release(channel);
    if (source) release(source);
    ok();
    return true;
}

bool Engine::musicFree(Handle music) {
    std::shared_ptr<Channel> channel = find(music);
    if (!channel) return false;
    if (!channel->isMusic) return fail(ErrorCode::BadHandle);
    {
        std::lock_guard lock(tableMutex_);
        channels_.erase(music);
        // Music has no source channel to forget along with it, hence the null.
        forgetEffects(channel.get(), nullptr);
    }
    release(channel);
    ok();
    return true;
}

} // namespace audio
