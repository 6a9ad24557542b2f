/*
 * Makes a Source out of a caller's procedure. read() asks it for frames, limits the count it
 * reports to what was requested and adds that to the position; the first zero ends the stream for
 * good.
 */
#pragma once
// A stream whose sound comes from a procedure of the caller (Engine::streamCreate).

#include "audio/Engine.h"
#include "audio/Source.h"

namespace audio {

class UserStream : public Source {
public:
    UserStream(std::uint32_t rate, std::uint32_t channels, Engine::StreamProc proc)
        : format_{rate, channels, 32}, proc_(std::move(proc)) {}
    SourceFormat format() const override { return format_; }
    std::size_t read(float* out, std::size_t frames) override {
        if (!proc_ || ended_) return 0;
        const std::size_t got = std::min(proc_(out, frames), frames);
        if (got == 0) ended_ = true;
        position_ += got;
        return got;
    }
    std::optional<std::uint64_t> lengthFrames() const override { return std::nullopt; }
    // What the procedure gave cannot be produced again, so the current position is the one
    // reachable target.
    bool seek(std::uint64_t frame) override { return frame == position_; }
    std::uint64_t positionFrames() const override { return position_; }

private:
    SourceFormat format_;
    Engine::StreamProc proc_;
    std::uint64_t position_ = 0;
    bool ended_ = false;
};

} // namespace audio
