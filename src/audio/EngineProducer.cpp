// The producer side: the update thread that keeps every playing channel's
// ring filled, and the bookkeeping that maps ring frames back to source
// positions.

#include "audio/Channel.h"
#include "audio/Engine.h"
#include "audio/output/Mixer.h"
#include "audio/output/Output.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <ctime>

namespace audio {
namespace {

// Frames asked of the source in one pass of fill.
constexpr std::size_t kBlockFrames = 2048;
// Frames of played sound kept for levels and sample data (at the output rate).
constexpr std::size_t kHistoryFrames = 16384;

// Counts processor time of the calling thread only, so the time updateLoop sleeps between passes
// does not enter its total.
std::uint64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
}

// Both sides are interleaved stereo floats, so only the rate changes. Returns null on failure;
// otherwise the caller owns the context and must release it with swr_free.
SwrContext* makeResampler(std::uint32_t inRate, std::uint32_t outRate) {
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, int(outRate), &stereo,
                            AV_SAMPLE_FMT_FLT, int(inRate), 0, nullptr) < 0)
        return nullptr;
    if (swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    return swr;
}

} // namespace

// Sizes the ring from the output rate and the buffer length, with a floor of 1024 frames: 48000 Hz
// and 500 ms give 24000 frames. The product is formed in 64 bits so that a large rate and buffer
// cannot overflow it.
bool Engine::makePlayable(Channel& channel) {
    const std::uint32_t rate = outputRate_.load();
    const std::size_t limit =
        std::max<std::size_t>(std::size_t(std::uint64_t(rate) * bufferMs_.load() / 1000), 1024);
    channel.playback = std::make_unique<Playback>(limit, kHistoryFrames);
    channel.slot = mixer_->attach(channel.playback.get());
    // Without a mixer slot nothing would drain the ring, so the playback is dropped and the
    // channel stays without one.
    if (channel.slot < 0) {
        channel.playback.reset();
        return false;
    }
    return true;
}

// Drops everything produced but not yet heard and restarts the ring count at zero. It takes no
// lock itself: the caller must hold the channel's mutex, because fill changes the same fields, and
// the channel must have a playback.
void Engine::flushLocked(Channel& channel) {
    Playback& pb = *channel.playback;
    // Must come before the ring is reset, as the mixer reads from that ring.
    mixer_->waitForCallback();
    pb.ring.reset();
    pb.endOfData.store(false);
    channel.staged.clear();
    channel.stagedOffset = 0;
    // The resampler still holds samples from the old position, which would otherwise sound after
    // the flush; fill makes a new one when needed.
    if (channel.resampler) swr_free(&channel.resampler);
    channel.produced = 0;
    channel.sourceEnded = false;
    channel.marks.clear();
    // Ties ring frame 0 to where the source stands now, so a seek has to move the source before it
    // flushes.
    channel.base = Channel::Mark{0, channel.source ? channel.source->positionFrames() : 0};
    channel.effects.reset();
}

void Engine::pruneMarks(Channel& channel, std::uint64_t heard) {
    // Marks behind what is heard are no longer needed; the last of them
    // becomes the base that positions are interpolated from.
    while (channel.marks.size() > 1 && channel.marks[1].ringFrame <= heard) {
        channel.base = channel.marks.front();
        channel.marks.pop_front();
    }
}

// Each pass first moves staged frames into the ring and only then decodes another block, so sound
// that did not fit last time keeps its order. The caller holds the channel's mutex and has checked
// that a playback exists.
void Engine::fill(Channel& channel) {
    Playback& pb = *channel.playback;
    if (!channel.source) return;
    pruneMarks(channel, heardRingFrame(channel));
    const SourceFormat f = channel.source->format();
    if (f.channels == 0 || f.rate == 0) return;
    const std::uint32_t outRate = outputRate_.load();

    // The bound ends the call even if the source keeps delivering blocks that yield no output.
    for (int guard = 0; guard < 256; ++guard) {
        const std::size_t stagedFrames = channel.staged.size() / 2;
        if (channel.stagedOffset < stagedFrames) {
            // Offsets count frames while the buffer holds two floats per frame, hence the factor
            // 2. Whatever the ring refuses stays staged for the next call.
            channel.stagedOffset += pb.ring.write(channel.staged.data() + channel.stagedOffset * 2,
                                                  stagedFrames - channel.stagedOffset);
            if (channel.stagedOffset < stagedFrames) return; // the ring is full
        }
        channel.staged.clear();
        channel.stagedOffset = 0;
        if (pb.endOfData.load()) return;
        // The end is signalled in two steps: sourceEnded means nothing more will be read,
        // endOfData that the last staged frames have also reached the ring. Setting the second too
        // early could cut off the tail.
        if (channel.sourceEnded) {
            pb.endOfData.store(true); // everything is in the ring now
            return;
        }
        if (pb.ring.writable() == 0) return;

        channel.scratch.resize(kBlockFrames * f.channels);
        const std::size_t got = channel.source->read(channel.scratch.data(), kBlockFrames);
        // A network stream that waits for data: the ring runs dry meanwhile
        // and the channel stalls.
        if (got == 0 && channel.source->waiting()) return;
        channel.stereo.resize(std::max<std::size_t>(got, 1) * 2);
        if (got > 0) {
            // Effects see the source's own channel count and rate, before the reduction to stereo
            // and the resampling.
            channel.effects.process(channel.scratch.data(), got, f.channels, f.rate);
            const float* in = channel.scratch.data();
            for (std::size_t i = 0; i < got; ++i) {
                const float* frame = in + i * f.channels;
                // Mono goes to both sides; from wider layouts the first two channels are taken.
                channel.stereo[i * 2] = frame[0];
                channel.stereo[i * 2 + 1] = f.channels > 1 ? frame[1] : frame[0];
            }
        }

        if (f.rate == outRate) {
            channel.staged.assign(channel.stereo.begin(), channel.stereo.begin() + long(got * 2));
        } else {
            // The resampler lives on between blocks because it carries samples over from one to
            // the next; a new one per block would break the sound at each boundary.
            if (!channel.resampler || channel.resamplerInRate != f.rate) {
                if (channel.resampler) swr_free(&channel.resampler);
                channel.resampler = makeResampler(f.rate, outRate);
                channel.resamplerInRate = f.rate;
                if (!channel.resampler) {
                    // With no resampler the channel ends in the ordinary way: nothing is staged,
                    // so the next pass sets endOfData.
                    channel.sourceEnded = true;
                    continue;
                }
            }
            const int room = swr_get_out_samples(channel.resampler, int(got)) + 64;
            channel.staged.resize(std::size_t(room) * 2);
            auto* out = reinterpret_cast<std::uint8_t*>(channel.staged.data());
            const auto* inData = reinterpret_cast<const std::uint8_t*>(channel.stereo.data());
            // At the end of the source the null input makes swr_convert hand out the samples it
            // still holds, so the last staged block is the resampler's tail.
            const int made =
                swr_convert(channel.resampler, &out, room, got ? &inData : nullptr, int(got));
            channel.staged.resize(std::size_t(std::max(made, 0)) * 2);
        }
        // Counts output frames since the last flush, and the mark pairs that count with the source
        // position after the block. Without resampling, a first block of 2048 frames started at
        // source frame 0 gives the pair 2048 and 2048.
        channel.produced += channel.staged.size() / 2;
        channel.marks.push_back(Channel::Mark{channel.produced, channel.source->positionFrames()});
        if (got == 0) channel.sourceEnded = true;
    }
}

// The read index says what has left the ring, which is ahead of the ear by the device's latency.
// Index 10000 with a latency of 1024 gives 8976, and an index below the latency gives 0.
std::uint64_t Engine::heardRingFrame(Channel& channel) const {
    const Playback& pb = *channel.playback;
    std::uint64_t r = pb.ring.readIndex();
    const ActiveState state = pb.state.load();
    if (state == ActiveState::Playing || state == ActiveState::Stalled ||
        state == ActiveState::Paused) {
        const std::uint64_t latency = mixer_->deviceLatency();
        r = r > latency ? r - latency : 0;
    }
    return r;
}

// Finds the two marks around the heard frame and interpolates between them. If ring frames 4800
// and 9600 belong to source frames 4410 and 8820, hearing frame 7200 is halfway and gives 6615.
// Without a playback the source's own position is the answer.
std::uint64_t Engine::heardFrameLocked(Channel& channel) {
    if (!channel.playback) return channel.source ? channel.source->positionFrames() : 0;
    const std::uint64_t heard = heardRingFrame(channel);
    pruneMarks(channel, heard);
    Channel::Mark previous = channel.base;
    for (const Channel::Mark& mark : channel.marks) {
        if (mark.ringFrame >= heard) {
            // A block that produced no frames has the same ring frame as the mark before it;
            // returning here avoids dividing by zero.
            if (mark.ringFrame == previous.ringFrame) return mark.sourceFrame;
            const double t =
                double(heard - previous.ringFrame) / double(mark.ringFrame - previous.ringFrame);
            return previous.sourceFrame +
                   std::uint64_t(t * double(mark.sourceFrame - previous.sourceFrame) + 0.5);
        }
        previous = mark;
    }
    // Nothing lies beyond the last mark to interpolate towards, so its position is the answer, or
    // the base's when there are no marks.
    return previous.sourceFrame;
}

// The flag is set under the mutex, so a wake that arrives while the thread is busy is not lost:
// the next wait sees it and returns at once.
void Engine::wake() {
    {
        std::lock_guard lock(wakeMutex_);
        woken_ = true;
    }
    wakeCondition_.notify_one();
}

void Engine::updateLoop() {
    bool idle = true;
    // Since when nothing has played (for suspending the output).
    std::chrono::steady_clock::time_point idleSince = std::chrono::steady_clock::now();
    std::uint64_t idleGeneration = playGeneration_.load();
    for (;;) {
        // A fifth of the buffer while something plays, at most 100 ms (the
        // default 500 ms buffer then never holds less than 350 ms, and each
        // wake-up decodes two or three blocks instead of one); idle, a slow
        // tick (play and seek wake the thread at once anyway).
        const auto period = std::chrono::milliseconds(
            idle ? 250u : std::clamp<std::uint32_t>(bufferMs_.load() / 5, 5, 100));
        {
            std::unique_lock lock(wakeMutex_);
            wakeCondition_.wait_for(lock, period, [this] { return quit_ || woken_; });
            if (quit_) return;
            // Cleared before the filling starts, so a wake during the pass below causes another
            // pass.
            woken_ = false;
        }
        const std::uint64_t start = threadCpuNs();
        // Read before the channels are scanned. A play that begins during the scan changes the
        // counter, and outputIdle then leaves the output alone.
        const std::uint64_t generation = playGeneration_.load();
        const bool wasIdle = idle;
        idle = !fillPlaying();
        const auto now = std::chrono::steady_clock::now();
        if (idle) {
            // The idle time also restarts when a play came and went between two ticks, which shows
            // only in the changed generation.
            if (!wasIdle || generation != idleGeneration) {
                idleSince = now;
                idleGeneration = generation;
            }
            outputIdle(generation, now - idleSince >= std::chrono::milliseconds(kOutputSuspendMs));
        }
        updateCpuNs_.fetch_add(threadCpuNs() - start);
    }
}

// Collects the channels under the table lock but decodes after releasing it, so a slow source does
// not block handle lookups. The shared pointers keep a channel alive if it is removed meanwhile.
bool Engine::fillPlaying() {
    std::vector<std::shared_ptr<Channel>> active;
    // A channel a caller holds (a seek, a play, a stop under way) counts as
    // busy: it may be playing again a moment later.
    bool held = false;
    {
        std::lock_guard lock(tableMutex_);
        for (auto& [handle, channel] : channels_) {
            if (!channel->playback) continue;
            const ActiveState state = channel->playback->state.load();
            if (state == ActiveState::Playing || state == ActiveState::Stalled)
                active.push_back(channel);
            held = held || state == kStateHeld;
        }
    }
    for (auto& channel : active) {
        std::lock_guard lock(channel->mutex);
        // The state may have changed since the scan, for instance through a stop, so it is read
        // again under the channel's mutex.
        const ActiveState state = channel->playback->state.load();
        if (state == ActiveState::Playing || state == ActiveState::Stalled) fill(*channel);
    }
    return held || !active.empty();
}

// Advances the generation first, under the same mutex as outputIdle, so an idle decision made
// before this play can no longer switch the output off.
bool Engine::outputPlaying() {
    std::lock_guard lock(activityMutex_);
    playGeneration_.fetch_add(1);
    if (!output_) return false;
    if (outputActive_) return true;
    // On failure outputActive_ stays false, so the next call tries again.
    if (!output_->setActive(true)) return false;
    outputActive_ = true;
    outputSuspended_ = false;
    return true;
}

// Works in two stages: the output is deactivated at the first idle pass and suspended only after
// the longer wait. The two flags keep later idle passes from repeating either step.
void Engine::outputIdle(std::uint64_t generation, bool suspend) {
    std::lock_guard lock(activityMutex_);
    if (!output_ || playGeneration_.load() != generation) return;
    if (outputActive_) {
        outputActive_ = false;
        output_->setActive(false);
    }
    if (suspend && !outputSuspended_) {
        outputSuspended_ = true;
        output_->suspend();
    }
}

} // namespace audio
