#pragma once
// Single-producer single-consumer ring of stereo float frames.
//
// The producer (the engine's update thread) writes at writeIndex, the
// consumer (the device callback) reads at readIndex; both indices only grow
// and are taken modulo the capacity. The producer keeps at most `limit`
// frames unread, so the `capacity - limit` frames before readIndex still hold
// what was played last: the history that levels and sample data are read from.
//
// reset() may only run while neither side uses the ring (the engine makes
// sure of that, see Mixer::waitForCallback()).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace audio {

class RingBuffer {
public:
    static constexpr unsigned kChannels = 2;

    RingBuffer(std::size_t limitFrames, std::size_t historyFrames) : limit_(limitFrames) {
        std::size_t need = limitFrames + historyFrames + 8192;
        capacity_ = 1;
        while (capacity_ < need)
            capacity_ <<= 1;
        data_.assign(capacity_ * kChannels, 0.0f);
    }

    std::size_t capacity() const { return capacity_; }
    std::size_t limit() const { return limit_; }
    std::size_t historyFrames() const { return capacity_ - limit_ - 4096; }

    // Producer side.
    std::size_t writable() const {
        const std::uint64_t used =
            write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire);
        return used >= limit_ ? 0 : std::size_t(limit_ - used);
    }
    std::size_t write(const float* frames, std::size_t count) {
        count = std::min(count, writable());
        std::uint64_t w = write_.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < count;) {
            const std::size_t at = std::size_t((w + i) & (capacity_ - 1));
            const std::size_t run = std::min(count - i, capacity_ - at);
            std::copy_n(frames + i * kChannels, run * kChannels, data_.data() + at * kChannels);
            i += run;
        }
        write_.store(w + count, std::memory_order_release);
        return count;
    }

    // Consumer side: the callback mixes `count` frames straight from the ring.
    std::size_t readable() const {
        return std::size_t(write_.load(std::memory_order_acquire) -
                           read_.load(std::memory_order_relaxed));
    }
    const float* frameAt(std::uint64_t index) const {
        return data_.data() + std::size_t(index & (capacity_ - 1)) * kChannels;
    }
    void advanceRead(std::size_t count) {
        read_.store(read_.load(std::memory_order_relaxed) + count, std::memory_order_release);
    }

    std::uint64_t readIndex() const { return read_.load(std::memory_order_acquire); }
    std::uint64_t writeIndex() const { return write_.load(std::memory_order_acquire); }

    // Copies frames [from, from + count) as far as they are still or already
    // in the ring; frames outside it become silence. Any thread.
    void copyOut(std::uint64_t from, std::size_t count, float* out) const {
        const std::uint64_t w = writeIndex();
        const std::uint64_t r = readIndex();
        const std::uint64_t oldest = r > historyFrames() ? r - historyFrames() : 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t at = from + i;
            if (at < oldest || at >= w) {
                out[i * 2] = out[i * 2 + 1] = 0.0f;
            } else {
                const float* f = frameAt(at);
                out[i * 2] = f[0];
                out[i * 2 + 1] = f[1];
            }
        }
    }

    void reset() {
        read_.store(0);
        write_.store(0);
    }

private:
    std::size_t limit_;
    std::size_t capacity_;
    std::vector<float> data_;
    std::atomic<std::uint64_t> write_{0};
    std::atomic<std::uint64_t> read_{0};
};

} // namespace audio
