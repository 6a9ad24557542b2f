#pragma once
// Which FFmpeg demuxers and codecs each step of the decoder chain accepts,
// and how it gets an exact length.

#include "audio/DecoderKind.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace audio {

enum class LengthSource {
    Header,  // the container's duration is exact (sample counts or granules)
    Packets, // sum of packet durations minus the encoder's skip/padding
    Decode,  // decode the whole file once
};

struct FfmpegRule {
    std::vector<std::string_view> demuxers; // names as FFmpeg gives them (first of the list)
    std::vector<AVCodecID> codecs;          // empty = any PCM-like codec below
    LengthSource length = LengthSource::Header;
    std::uint32_t seekPrerollFrames = 0; // decode this much before a seek target
};

// Null for the steps FFmpeg does not handle (Module, Mpc, Ofr, Midi, Cd).
const FfmpegRule* ffmpegRule(DecoderKind kind, std::string_view demuxer);

} // namespace audio
