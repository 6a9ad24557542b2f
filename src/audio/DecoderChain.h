#pragma once
// The decoder chain as the player runs it: each step in order, the first that
// gives a handle wins. Every attempt opens the whole file as a decoding
// channel with `sampleFlags` (0 or ChannelFlags::SampleFloat) added.

#include "audio/Engine.h"

#include <string>

namespace audio {

struct ChainOptions {
    ChannelFlags sampleFlags = ChannelFlags::None; // floatFlag of the player
    ChannelFlags moduleFlags = ChannelFlags::None; // surround | playback mode | ramping flags
    std::uint32_t outputFreq = 0;                  // module and MIDI mixing rate, 0 = output rate
    bool skipCdWhenDoorOpen = true;                // the CD step is skipped while drive 0 is open
    // The WMA step's creation flags (sampleFlags is added); the player passes
    // its fixed word 0x214101, which asks for float samples.
    ChannelFlags wmaFlags = ChannelFlags::StreamDecode;
};

struct ChainResult {
    Handle handle = 0;
    DecoderKind kind = DecoderKind::Core; // valid when handle != 0
};

ChainResult openWithChain(Engine& engine, const std::string& path, const ChainOptions& options);

} // namespace audio
