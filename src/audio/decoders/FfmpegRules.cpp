#include "audio/decoders/FfmpegRules.h"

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

} // namespace

const FfmpegRule* ffmpegRule(DecoderKind kind, std::string_view demuxer) {
    static const FfmpegRule mpeg{
        {"mp3"}, {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3}, LengthSource::Packets, 4608};
    static const FfmpegRule vorbis{{"ogg"}, {AV_CODEC_ID_VORBIS}, LengthSource::Header, 0};
    static const FfmpegRule pcm{{"wav", "aiff", "au"}, pcmCodecs(), LengthSource::Header, 0};
    static const FfmpegRule wma{{"asf"},
                                {AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2, AV_CODEC_ID_WMAPRO,
                                 AV_CODEC_ID_WMALOSSLESS, AV_CODEC_ID_WMAVOICE},
                                LengthSource::Decode,
                                8192};
    static const FfmpegRule wv{{"wv"}, {AV_CODEC_ID_WAVPACK}, LengthSource::Header, 0};
    static const FfmpegRule spx{{"ogg"}, {AV_CODEC_ID_SPEEX}, LengthSource::Decode, 2048};
    static const FfmpegRule flac{{"flac", "ogg"}, {AV_CODEC_ID_FLAC}, LengthSource::Header, 0};
    static const FfmpegRule ape{{"ape"}, {AV_CODEC_ID_APE}, LengthSource::Header, 0};
    static const FfmpegRule adts{{"aac"}, {AV_CODEC_ID_AAC}, LengthSource::Packets, 2048};
    static const FfmpegRule mp4aac{{"mov"}, {AV_CODEC_ID_AAC}, LengthSource::Header, 2048};
    static const FfmpegRule alac{{"mov"}, {AV_CODEC_ID_ALAC}, LengthSource::Header, 0};
    static const FfmpegRule ac3{
        {"ac3", "eac3"}, {AV_CODEC_ID_AC3, AV_CODEC_ID_EAC3}, LengthSource::Packets, 1536};
    static const FfmpegRule tta{{"tta"}, {AV_CODEC_ID_TTA}, LengthSource::Header, 0};

    auto pick = [&](std::initializer_list<const FfmpegRule*> rules) -> const FfmpegRule* {
        for (const FfmpegRule* r : rules)
            for (std::string_view d : r->demuxers)
                if (d == demuxer) return r;
        return nullptr;
    };
    switch (kind) {
    case DecoderKind::Core: {
        // WAV holds either PCM or MPEG audio: the codec check decides.
        return pick({&mpeg, &vorbis, &pcm});
    }
    case DecoderKind::Wma:
        return pick({&wma});
    case DecoderKind::Wv:
        return pick({&wv});
    case DecoderKind::Spx:
        return pick({&spx});
    case DecoderKind::Flac:
        return pick({&flac});
    case DecoderKind::Ape:
        return pick({&ape});
    case DecoderKind::Aac:
        return pick({&adts, &mp4aac});
    case DecoderKind::Alac:
        return pick({&alac});
    case DecoderKind::Ac3:
        return pick({&ac3});
    case DecoderKind::Tta:
        return pick({&tta});
    default:
        return nullptr;
    }
}

} // namespace audio
