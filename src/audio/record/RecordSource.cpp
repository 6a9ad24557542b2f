/*
 * Keeps the newest captured frames in a ring addressed by two running totals, written_ and read_,
 * that are reduced modulo capacity_ only when a slot is needed. push() advances the first and
 * read() the second, while latest() looks back from written_ and consumes nothing.
 */
#include "audio/record/RecordSource.h"

#include <algorithm>

namespace audio {

void RecordSource::push(const float* frames, std::size_t count) {
    if (capacity_ == 0) return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = std::size_t(written_ % capacity_) * channels_;
        std::copy_n(frames + i * channels_, channels_, ring_.begin() + std::ptrdiff_t(at));
        ++written_;
    }
    // Unread frames that were overwritten are skipped: with capacity 4, nothing read and 6 pushed,
    // read_ becomes 2.
    if (written_ - read_ > capacity_) read_ = written_ - capacity_;
}

std::size_t RecordSource::read(float* out, std::size_t frames) {
    const std::size_t n = std::size_t(std::min<std::uint64_t>(frames, written_ - read_));
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = std::size_t((read_ + i) % capacity_) * channels_;
        std::copy_n(ring_.begin() + std::ptrdiff_t(at), channels_, out + i * channels_);
    }
    read_ += n;
    return n;
}

void RecordSource::latest(float* out, std::size_t frames) const {
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint64_t back = frames - i;
        // Asking for 5 frames when 3 were pushed gives two of silence, then frames 0 to 2.
        if (capacity_ == 0 || back > written_ || back > capacity_) {
            std::fill_n(out + i * channels_, channels_, 0.0f);
            continue;
        }
        const std::size_t at = std::size_t((written_ - back) % capacity_) * channels_;
        std::copy_n(ring_.begin() + std::ptrdiff_t(at), channels_, out + i * channels_);
    }
}

} // namespace audio
