#pragma once
// The Source of a recording channel: the latest captured frames (after
// effects), kept for channelGetData and the level meter. The capture thread
// pushes, callers read, both under the channel's mutex. It never ends.

#include "audio/Source.h"

#include <vector>

namespace audio {

class RecordSource final : public Source {
public:
    RecordSource(std::uint32_t rate, std::uint32_t channels, std::size_t capacityFrames)
        : rate_(rate), channels_(channels), ring_(capacityFrames * channels, 0.0f),
          capacity_(capacityFrames) {}

    SourceFormat format() const override { return {rate_, channels_, 0}; }
    // What has been captured and not read yet (0 when nothing is waiting).
    std::size_t read(float* out, std::size_t frames) override;
    std::optional<std::uint64_t> lengthFrames() const override { return std::nullopt; }
    bool seek(std::uint64_t) override { return false; }
    std::uint64_t positionFrames() const override { return written_; }

    // Appends captured frames; the oldest unread ones go when it is full.
    void push(const float* frames, std::size_t count);
    // Copies the last `frames` frames captured (zeros before the start).
    void latest(float* out, std::size_t frames) const;

private:
    std::uint32_t rate_;
    std::uint32_t channels_;
    std::vector<float> ring_;
    std::size_t capacity_;
    std::uint64_t written_ = 0; // frames pushed
    std::uint64_t read_ = 0;    // frames handed out
};

} // namespace audio
