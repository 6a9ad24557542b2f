#pragma once
// The steps of the decoder chain, in the order the player tries them, with
// the names velmora-tool prints.

#include <array>
#include <string_view>

namespace audio {

enum class DecoderKind {
    Core,   // MPEG audio layers 1-3, Ogg Vorbis, WAV, AIFF, AU/SND (FFmpeg)
    Module, // xm, it, mod, mo3, s3m, mtm, umx (libopenmpt)
    Wma,    // FFmpeg, asf
    Mpc,    // Musepack SV7/SV8 (libmpcdec)
    Ofr,    // OptimFROG: no free decoder exists; opens nothing
    Wv,     // WavPack (FFmpeg)
    Spx,    // Speex in Ogg (FFmpeg)
    Flac,   // FLAC, also in Ogg (FFmpeg)
    Midi,   // Standard MIDI files (FluidSynth)
    Ape,    // Monkey's Audio (FFmpeg)
    Aac,    // AAC in ADTS or MP4 (FFmpeg)
    Alac,   // ALAC in MP4 (FFmpeg)
    Ac3,    // AC3 (FFmpeg)
    Tta,    // TTA (FFmpeg)
    Cd,     // audio CD tracks (libcdio)
};

inline constexpr std::array<DecoderKind, 15> kDecoderChain = {
    DecoderKind::Core, DecoderKind::Module, DecoderKind::Wma,  DecoderKind::Mpc,  DecoderKind::Ofr,
    DecoderKind::Wv,   DecoderKind::Spx,    DecoderKind::Flac, DecoderKind::Midi, DecoderKind::Ape,
    DecoderKind::Aac,  DecoderKind::Alac,   DecoderKind::Ac3,  DecoderKind::Tta,  DecoderKind::Cd,
};

constexpr std::string_view decoderName(DecoderKind kind) {
    switch (kind) {
    case DecoderKind::Core:
        return "core";
    case DecoderKind::Module:
        return "module";
    case DecoderKind::Wma:
        return "wma";
    case DecoderKind::Mpc:
        return "mpc";
    case DecoderKind::Ofr:
        return "ofr";
    case DecoderKind::Wv:
        return "wv";
    case DecoderKind::Spx:
        return "spx";
    case DecoderKind::Flac:
        return "flac";
    case DecoderKind::Midi:
        return "midi";
    case DecoderKind::Ape:
        return "ape";
    case DecoderKind::Aac:
        return "aac";
    case DecoderKind::Alac:
        return "alac";
    case DecoderKind::Ac3:
        return "ac3";
    case DecoderKind::Tta:
        return "tta";
    case DecoderKind::Cd:
        return "cd";
    }
    return "";
}

} // namespace audio
