/*
 * Drives the mixer from whichever thread asks for frames, in blocks of a set size. Opening ties
 * the output to one mixer, pulling refills and mixes block by block, and closing unties it. One
 * mutex covers all three, so they never overlap.
 */
#include "audio/output/NullOutput.h"

#include "audio/output/Mixer.h"

#include <algorithm>

namespace audio {

// A block size of 0 would keep the pull loop from advancing, hence the minimum of 1.
NullOutput::NullOutput(std::size_t blockFrames, std::size_t latencyFrames)
    : blockFrames_(std::max<std::size_t>(blockFrames, 1)), latencyFrames_(latencyFrames) {}

bool NullOutput::open(Mixer& mixer, std::uint32_t rate, std::string& error) {
    std::lock_guard lock(mutex_);
    if (mixer_) {
        error = "already open";
        return false;
    }
    mixer_ = &mixer;
    rate_ = rate;
    mixer.setDeviceLatency(latencyFrames_);
    mixer.setRunning(true);
    return true;
}

void NullOutput::close() {
    std::lock_guard lock(mutex_);
    if (!mixer_) return;
    mixer_->setRunning(false);
    mixer_ = nullptr;
    // The refill function goes too, so it must be set again after reopening.
    refill_ = nullptr;
    active_.store(false);
}

bool NullOutput::isOpen() const {
    std::lock_guard lock(mutex_);
    return mixer_ != nullptr;
}

bool NullOutput::setActive(bool active) {
    if (active && !active_.exchange(true)) activations_.fetch_add(1);
    if (!active) active_.store(false);
    return true;
}

void NullOutput::setRefill(std::function<void()> refill) {
    std::lock_guard lock(mutex_);
    refill_ = std::move(refill);
}

std::size_t NullOutput::pull(float* out, std::size_t frames) {
    // Held for the whole pull and not recursive: the refill function must not call this output's
    // locking methods.
    std::lock_guard lock(mutex_);
    if (!mixer_) return 0;
    for (std::size_t done = 0; done < frames;) {
        // With blocks of 1024, a pull of 2500 mixes 1024, 1024 and 452 frames.
        const std::size_t block = std::min(blockFrames_, frames - done);
        if (refill_) refill_();
        mixer_->mix(out + done * 2, block);
        done += block;
        pulled_.fetch_add(block);
    }
    return frames;
}

std::vector<float> NullOutput::pull(std::size_t frames) {
    std::vector<float> out(frames * 2, 0.0f);
    // Shrinks to empty when the output is not open.
    out.resize(pull(out.data(), frames) * 2);
    return out;
}

} // namespace audio
