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
    std::vector<AVCodecID> codecs;          // empty = any codec FFmpeg decodes
    LengthSource length = LengthSource::Header;
    std::uint32_t seekPrerollFrames = 0; // decode this much before a seek target
};

// Whether a chain step opens files of this demuxer at all (before the codec
// inside is known). False for the steps FFmpeg does not handle (Module, Mpc,
// Ofr, Midi, Cd).
bool ffmpegTakesDemuxer(DecoderKind kind, std::string_view demuxer);

// The rule for a stream of `codec` in a file of `demuxer`: a container such
// as WAV holds PCM, MPEG audio or other codecs, and each needs its own way
// to the exact length. Null when the step does not take that pair.
const FfmpegRule* ffmpegRule(DecoderKind kind, std::string_view demuxer, AVCodecID codec);

} // namespace audio
