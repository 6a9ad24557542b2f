#pragma once
// The decoder chain as the player runs it: each step in order, the first that
// gives a handle wins. Every attempt opens the whole file as a decoding
// channel with `sampleFlags` (0 or SAMPLE_FLOAT) added.

#include "audio/Engine.h"

#include <string>

namespace audio {

struct ChainOptions {
    std::uint32_t sampleFlags = 0;  // floatFlag of the player
    std::uint32_t moduleFlags = 0;  // surround | playback mode | ramping flags
    std::uint32_t outputFreq = 0;   // module and MIDI mixing rate, 0 = output rate
    bool skipCdWhenDoorOpen = true; // the CD step is skipped while drive 0 is open
    // The WMA step's creation flags (sampleFlags is added); the player passes
    // its fixed word 0x214101, which asks for float samples.
    std::uint32_t wmaFlags = STREAM_DECODE;
};

struct ChainResult {
    Handle handle = 0;
    DecoderKind kind = DecoderKind::Core; // valid when handle != 0
};

ChainResult openWithChain(Engine& engine, const std::string& path, const ChainOptions& options);

} // namespace audio
