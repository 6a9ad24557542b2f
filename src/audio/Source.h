#pragma once
// The one interface every sound producer of the engine implements: a decoder
// of one format, the tempo stream over another channel, a user stream.
//
// Threads: a Source is used by one thread at a time, always under the mutex
// of the channel that owns it (Channel::mutex): the update thread while it
// fills the playback buffer, or the caller's thread for decoding channels and
// for seeking. A Source never blocks for long: read() returns what one step
// of decoding gives.

#include "audio/EngineTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace audio {

struct SourceFormat {
    std::uint32_t rate = 0;     // frames per second
    std::uint32_t channels = 0; // interleaved channels
    std::uint32_t bits = 0;     // resolution of the original data, 0 when unknown
};

class Source {
public:
    virtual ~Source() = default;

    virtual SourceFormat format() const = 0;

    // Reads up to `frames` interleaved float frames (full scale = 1.0) into
    // `out`. Returns the number of frames written; 0 means the end.
    virtual std::size_t read(float* out, std::size_t frames) = 0;

    // Total length in frames, or nullopt when it is not known.
    virtual std::optional<std::uint64_t> lengthFrames() const = 0;

    // Moves to the given frame so that the next read() starts exactly there.
    // Returns false when the position cannot be reached (the position is
    // then unchanged or at the end).
    virtual bool seek(std::uint64_t frame) = 0;

    // The frame the next read() starts at.
    virtual std::uint64_t positionFrames() const = 0;

    // True when the last read() gave fewer frames than asked because the
    // data has not arrived yet (a network stream): not the end.
    virtual bool waiting() const { return false; }

    // Text tags by tag type (TagType), nullopt when there is none.
    virtual std::optional<std::string> tag(TagType /*type*/) const { return std::nullopt; }
};

} // namespace audio
