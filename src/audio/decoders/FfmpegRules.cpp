/*
 * Maps a decoder chain step, a demuxer name and a codec to a rule, which says how to find the
 * exact length and how far before a seek target decoding must begin. The rules sit in one static
 * table, and each step gets an ordered list of pointers into it. The demuxer name alone answers
 * the first question, whether the step takes the file; once the codec is known, the second lookup
 * walks the same list and the first match wins. The table is constant, so callers share its rules
 * and must not free them.
 */
#include "audio/decoders/FfmpegRules.h"

#include <algorithm>

namespace audio {
namespace {

// Uncompressed and companded codecs of WAV, AIFF and AU.
const std::vector<AVCodecID>& pcmCodecs() {
    static const std::vector<AVCodecID> codecs = {
        AV_CODEC_ID_PCM_S16LE,     AV_CODEC_ID_PCM_S16BE,    AV_CODEC_ID_PCM_U8,
        AV_CODEC_ID_PCM_S8,        AV_CODEC_ID_PCM_S24LE,    AV_CODEC_ID_PCM_S24BE,
        AV_CODEC_ID_PCM_S32LE,     AV_CODEC_ID_PCM_S32BE,    AV_CODEC_ID_PCM_F32LE,
        AV_CODEC_ID_PCM_F32BE,     AV_CODEC_ID_PCM_F64LE,    AV_CODEC_ID_PCM_F64BE,
        AV_CODEC_ID_PCM_ALAW,      AV_CODEC_ID_PCM_MULAW,    AV_CODEC_ID_ADPCM_MS,
        AV_CODEC_ID_ADPCM_IMA_WAV, AV_CODEC_ID_GSM_MS,       AV_CODEC_ID_PCM_S24DAUD,
        AV_CODEC_ID_PCM_S8_PLANAR, AV_CODEC_ID_ADPCM_IMA_QT, AV_CODEC_ID_MACE3,
        AV_CODEC_ID_MACE6,         AV_CODEC_ID_ADPCM_G726,   AV_CODEC_ID_ADPCM_G722,
    };
    return codecs;
}

const std::vector<AVCodecID>& mpegCodecs() {
    static const std::vector<AVCodecID> codecs = {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2,
                                                  AV_CODEC_ID_MP3};
    return codecs;
}

// Each entry is demuxers, codecs, length source and preroll, in the field order of FfmpegRule. The
// preroll is in frames, so 4608 is about 104 ms at 44100 Hz.
struct Rules {
    FfmpegRule mpeg{{"mp3"}, mpegCodecs(), LengthSource::Packets, 4608};
    FfmpegRule vorbis{{"ogg"}, {AV_CODEC_ID_VORBIS}, LengthSource::Header, 0};
    FfmpegRule pcm{{"wav", "aiff", "au"}, pcmCodecs(), LengthSource::Header, 0};
    // WAV with MPEG audio inside (format tag 0x55 or 0x50): its header gives
    // only an estimate of the length, the packets give it exactly.
    FfmpegRule wavMpeg{{"wav"}, mpegCodecs(), LengthSource::Packets, 4608};
    // Any other codec FFmpeg decodes inside the core's containers (AC3, AAC,
    // FLAC, GSM variants...): counted by decoding, since the header's figure
    // is a byte rate estimate for compressed data.
    FfmpegRule wrapped{{"wav", "aiff", "au"}, {}, LengthSource::Decode, 8192};
    FfmpegRule wma{{"asf"},
                   {AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2, AV_CODEC_ID_WMAPRO,
                    AV_CODEC_ID_WMALOSSLESS, AV_CODEC_ID_WMAVOICE},
                   LengthSource::Decode,
                   8192};
    FfmpegRule wv{{"wv"}, {AV_CODEC_ID_WAVPACK}, LengthSource::Header, 0};
    FfmpegRule spx{{"ogg"}, {AV_CODEC_ID_SPEEX}, LengthSource::Decode, 2048};
    FfmpegRule flac{{"flac", "ogg"}, {AV_CODEC_ID_FLAC}, LengthSource::Header, 0};
    FfmpegRule ape{{"ape"}, {AV_CODEC_ID_APE}, LengthSource::Header, 0};
    FfmpegRule adts{{"aac"}, {AV_CODEC_ID_AAC}, LengthSource::Packets, 2048};
    FfmpegRule mp4aac{{"mov"}, {AV_CODEC_ID_AAC}, LengthSource::Header, 2048};
    FfmpegRule alac{{"mov"}, {AV_CODEC_ID_ALAC}, LengthSource::Header, 0};
    FfmpegRule ac3{
        {"ac3", "eac3"}, {AV_CODEC_ID_AC3, AV_CODEC_ID_EAC3}, LengthSource::Packets, 1536};
    FfmpegRule tta{{"tta"}, {AV_CODEC_ID_TTA}, LengthSource::Header, 0};
};

const Rules& rules() {
    // Built on the first call, and C++ makes that initialisation thread-safe. Being static, it
    // keeps the pointers handed out by stepRules and ffmpegRule valid after they return.
    static const Rules r;
    return r;
}

// The rules of one chain step, most specific first.
std::vector<const FfmpegRule*> stepRules(DecoderKind kind) {
    const Rules& r = rules();
    switch (kind) {
    case DecoderKind::Core:
        // The order matters here: wrapped accepts every codec and must stay last. MP3 in "wav"
        // fails the codec test of pcm and stops at wavMpeg, while MP3 in "aiff" finds no closer
        // rule and falls through to wrapped.
        return {&r.mpeg, &r.vorbis, &r.pcm, &r.wavMpeg, &r.wrapped};
    case DecoderKind::Wma:
        return {&r.wma};
    case DecoderKind::Wv:
        return {&r.wv};
    case DecoderKind::Spx:
        return {&r.spx};
    case DecoderKind::Flac:
        return {&r.flac};
    case DecoderKind::Ape:
        return {&r.ape};
    case DecoderKind::Aac:
        return {&r.adts, &r.mp4aac};
    case DecoderKind::Alac:
        return {&r.alac};
    case DecoderKind::Ac3:
        return {&r.ac3};
    case DecoderKind::Tta:
        return {&r.tta};
    default:
        // An empty list makes both lookups below answer no without a special case.
        return {};
    }
}

bool hasDemuxer(const FfmpegRule& rule, std::string_view demuxer) {
    // Compares whole names, so the caller must pass a single demuxer name and not a
    // comma-separated list of aliases.
    return std::find(rule.demuxers.begin(), rule.demuxers.end(), demuxer) != rule.demuxers.end();
}

} // namespace

// True is not a promise that ffmpegRule will find something: the Spx step takes "ogg", yet a
// Vorbis stream in it still gets null.
bool ffmpegTakesDemuxer(DecoderKind kind, std::string_view demuxer) {
    for (const FfmpegRule* rule : stepRules(kind))
        if (hasDemuxer(*rule, demuxer)) return true;
    return false;
}

const FfmpegRule* ffmpegRule(DecoderKind kind, std::string_view demuxer, AVCodecID codec) {
    for (const FfmpegRule* rule : stepRules(kind)) {
        if (!hasDemuxer(*rule, demuxer)) continue;
        // The empty list has to be tested first, since a search in it would find nothing and turn
        // "any codec" into "no codec".
        if (rule->codecs.empty() ||
            std::find(rule->codecs.begin(), rule->codecs.end(), codec) != rule->codecs.end())
            return rule;
    }
    return nullptr;
}

} // namespace audio
