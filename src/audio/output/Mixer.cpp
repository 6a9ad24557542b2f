/*
 * Adds the playing channels into one stereo block and lets other threads withdraw a channel
 * without a lock. Slots are claimed and cleared atomically, and the epoch counter tells a
 * withdrawing thread whether a mix is under way. Within a block, each channel's frames are scaled
 * by its own ramped gains and summed, then the master gain and the clamp are applied to the sum.
 * Gains reached at the end of one block are the start of the next.
 */
#include "audio/output/Mixer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <thread>

namespace audio {
namespace {

std::uint64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
}

// Constant-power-free simple balance: the far side is attenuated linearly,
// the near side stays at full level (as a balance control does).
void panGains(float volume, float pan, float& left, float& right) {
    // At volume 0.8 and pan 0.5 this gives left 0.4 and right 0.8.
    pan = std::clamp(pan, -1.0f, 1.0f);
    left = volume * (pan > 0.0f ? 1.0f - pan : 1.0f);
    right = volume * (pan < 0.0f ? 1.0f + pan : 1.0f);
}

} // namespace

Mixer::Mixer() {
    for (auto& slot : slots_)
        slot.store(nullptr);
}

int Mixer::attach(Playback* playback) {
    for (std::size_t i = 0; i < kSlots; ++i) {
        Playback* expected = nullptr;
        // The exchange succeeds only on a null slot, so two threads attaching at once cannot get
        // the same one.
        if (slots_[i].compare_exchange_strong(expected, playback)) return int(i);
    }
    return -1;
}

void Mixer::detach(int slot) {
    if (slot < 0 || std::size_t(slot) >= kSlots) return;
    // Clear first, then wait: in the other order a new mix could pick up the pointer after the
    // wait.
    slots_[std::size_t(slot)].store(nullptr);
    waitForCallback();
}

void Mixer::waitForCallback() const {
    if (!running_.load()) return;
    const std::uint64_t seen = epoch_.load();
    if ((seen & 1u) == 0) return;
    // The callback is short (one device block of mixing): yield until it is done.
    for (int spins = 0; epoch_.load() == seen && running_.load(); ++spins) {
        if (spins < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void Mixer::mix(float* out, std::size_t frames) {
    epoch_.fetch_add(1); // odd: running
    const std::uint64_t start = threadCpuNs();
    std::fill(out, out + frames * 2, 0.0f);
    const float rampStep = frames > 0 ? 1.0f / float(frames) : 1.0f;

    if (!paused_.load()) {
        for (auto& slot : slots_) {
            Playback* p = slot.load();
            if (!p) continue;
            ActiveState state = p->state.load();
            if (state != ActiveState::Playing && state != ActiveState::Stalled) continue;

            const std::size_t available = p->ring.readable();
            if (state == ActiveState::Stalled) {
                // Resume once a block is there (or the rest of an ended source).
                if (available < frames && !p->endOfData.load()) continue;
                // If another thread has changed the state meanwhile, its value stays. This block
                // still reads the ring, which is why a thread that holds the channel must wait for
                // the callback before a reset.
                p->state.compare_exchange_strong(state, ActiveState::Playing);
                state = ActiveState::Playing;
            }
            const std::size_t count = std::min(available, frames);

            float targetL = 0.0f, targetR = 0.0f;
            panGains(p->volume.load(), p->pan.load(), targetL, targetR);
            // The first block starts at the target gains; without this it would fade in from zero.
            if (!p->gainsSet) {
                p->gainLeft = targetL;
                p->gainRight = targetR;
                p->gainsSet = true;
            }
            const float stepL = (targetL - p->gainLeft) * rampStep;
            const float stepR = (targetR - p->gainRight) * rampStep;
            float gl = p->gainLeft, gr = p->gainRight;
            const std::uint64_t r = p->ring.readIndex();
            for (std::size_t i = 0; i < count; ++i) {
                const float* f = p->ring.frameAt(r + i);
                out[i * 2] += f[0] * gl;
                out[i * 2 + 1] += f[1] * gr;
                gl += stepL;
                gr += stepR;
            }
            p->gainLeft = targetL;
            p->gainRight = targetR;
            p->ring.advanceRead(count);

            if (count < frames) {
                const ActiveState next =
                    p->endOfData.load() ? ActiveState::Stopped : ActiveState::Stalled;
                // Exchanged rather than stored, so that a state another thread set during the
                // block is not overwritten.
                p->state.compare_exchange_strong(state, next);
            }
        }
    }

    const float target = master_.load();
    const float step = (target - masterGain_) * rampStep;
    float g = masterGain_;
    for (std::size_t i = 0; i < frames; ++i) {
        // Clamping waits until here because the sum of several channels may pass 1.0 and a lower
        // master gain can still bring it back in range.
        out[i * 2] = std::clamp(out[i * 2] * g, -1.0f, 1.0f);
        out[i * 2 + 1] = std::clamp(out[i * 2 + 1] * g, -1.0f, 1.0f);
        g += step;
    }
    masterGain_ = target;

    cpuNs_.fetch_add(threadCpuNs() - start, std::memory_order_relaxed);
    epoch_.fetch_add(1); // even: done
}

} // namespace audio
