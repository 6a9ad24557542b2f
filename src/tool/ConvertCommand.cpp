// velmora-tool convert IN OUT.wav|OUT.mp3|OUT.ogg [--bits 8|16|24|32]
// [--tempo T] [--pitch P] [--rate HZ] [--seconds S] [--eq b1,...,b10]
// [--gain G] [--reverb R] [--autogain]: decodes IN through the decoder chain,
// the tempo stream and the equalizer's effects as fast as the machine can,
// into a WAV file or through lame (MP3) or oggenc (Ogg Vorbis). Every
// output goes to a temporary file beside OUT and replaces OUT only when
// whole: a failed, full or killed conversion leaves an existing OUT as it was.
//
// The effect options take the equalizer window's slider positions and turn
// them into settings as the window does (EqualizerSettings.h): --eq the ten
// band sliders (-15 ... 15, negative raises), --gain the gain slider
// (-12 ... 12, negative raises), --reverb the reverb slider (0 ... 20).

#include "audio/DecoderChain.h"
#include "audio/EncodeToFile.h"
#include "audio/Engine.h"
#include "audio/effects/EqualizerSettings.h"
#include "audio/encode/WavWriter.h"
#include "tool/Commands.h"
#include "tool/Json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

namespace velmora::tool {
namespace {

// A finite number: "inf" and "nan" are not lengths, rates or positions.
bool number(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && !text.empty() && std::isfinite(value);
}

// A setting for the engine as a float, which holds it to its own range; a
// double beyond the float range is held first (converting it is undefined).
float engineSetting(double value) {
    return float(std::clamp(value, -1e9, 1e9));
}

// Goes through number, so 12.0 counts as 12 while 12.5 fails the floor comparison. The range is
// tested on the double before the cast, so a huge value never reaches int; value stays untouched
// on failure.
bool integer(const std::string& text, int low, int high, int& value) {
    double v = 0;
    if (!number(text, v) || v != std::floor(v) || v < low || v > high) return false;
    value = int(v);
    return true;
}

// Ten comma-separated band positions.
bool bands(const std::string& text, std::vector<int>& out) {
    std::stringstream in(text);
    std::string item;
    out.clear();
    while (std::getline(in, item, ',')) {
        int v = 0;
        if (!integer(item, -15, 15, v)) return false;
        out.push_back(v);
    }
    // getline yields no empty item after a final comma, so ten positions and a trailing comma
    // would still count ten; the last character is tested to refuse that. An empty item between
    // commas already fails in integer.
    return out.size() == 10 && (text.empty() || text.back() != ',');
}

int convertCommand(const Args& args) {
    std::vector<std::string> files;
    double bits = 16, tempo = 0, pitch = 0, rate = 0, seconds = -1;
    std::vector<int> eq;
    std::optional<int> gain, reverb;
    bool autogain = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--autogain") {
            autogain = true;
            continue;
        }
        if (a == "--eq" || a == "--gain" || a == "--reverb") {
            int v = 0;
            const bool good =
                i + 1 < args.size() && (a == "--eq"     ? bands(args[i + 1], eq)
                                        : a == "--gain" ? integer(args[i + 1], -12, 12, v)
                                                        : integer(args[i + 1], 0, 20, v));
            if (!good) {
                std::fprintf(stderr, "velmora-tool convert: %s wants %s\n", a.c_str(),
                             a == "--eq"     ? "ten positions -15...15, comma-separated"
                             : a == "--gain" ? "a position -12...12"
                                             : "a position 0...20");
                return 2;
            }
            if (a == "--gain") gain = v;
            if (a == "--reverb") reverb = v;
            ++i;
            continue;
        }
        double* target = a == "--bits"      ? &bits
                         : a == "--tempo"   ? &tempo
                         : a == "--pitch"   ? &pitch
                         : a == "--rate"    ? &rate
                         : a == "--seconds" ? &seconds
                                            : nullptr;
        if (target) {
            if (i + 1 >= args.size() || !number(args[i + 1], *target)) {
                std::fprintf(stderr, "velmora-tool convert: %s wants a number\n", a.c_str());
                return 2;
            }
            ++i;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: velmora-tool convert IN OUT.wav|.mp3|.ogg [--bits 8|16|24|32] "
                             "[--tempo T] [--pitch P] [--rate HZ] [--seconds S] "
                             "[--eq b1,...,b10] [--gain G] [--reverb R] [--autogain]\n");
        return 2;
    }
    if (!(bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        std::fprintf(stderr, "velmora-tool convert: --bits is 8, 16, 24 or 32\n");
        return 2;
    }
    const std::string extension = std::filesystem::path(files[1]).extension().string();
    if (extension != ".wav" && extension != ".mp3" && extension != ".ogg") {
        std::fprintf(stderr, "velmora-tool convert: OUT ends in .wav, .mp3 or .ogg\n");
        return 2;
    }
    const bool toWav = extension == ".wav";
    audio::Engine engine;
    if (!engine.init(0, 44100)) {
        std::fprintf(stderr, "velmora-tool convert: the audio engine did not start\n");
        return 1;
    }
    // 16-bit output reads 16-bit samples straight from the engine; the
    // other depths read floats and convert them once.
    const bool direct16 = bits == 16 || !toWav;
    audio::ChainOptions options;
    options.sampleFlags = direct16 ? audio::ChannelFlags::None : audio::ChannelFlags::SampleFloat;
    const audio::ChainResult r = audio::openWithChain(engine, files[0], options);
    if (r.handle == 0) {
        std::fprintf(stderr, "velmora-tool convert: no decoder opens %s\n", files[0].c_str());
        return 1;
    }
    const audio::Handle h =
        engine.tempoCreate(r.handle, audio::ChannelFlags::FxFreeSource |
                                         audio::ChannelFlags::StreamDecode | options.sampleFlags);
    if (h == 0) {
        std::fprintf(stderr, "velmora-tool convert: no tempo stream (error %d)\n",
                     audio::bits(engine.errorGetCode()));
        return 1;
    }
    engine.channelSetAttribute(h, audio::Attribute::Tempo, engineSetting(tempo));
    engine.channelSetAttribute(h, audio::Attribute::TempoPitch, engineSetting(pitch));
    if (rate > 0) engine.channelSetAttribute(h, audio::Attribute::TempoFreq, engineSetting(rate));
    audio::ChannelInfo info;
    engine.channelGetInfo(h, info);

    // The equalizer's effects, in the window's order: bands, gain, reverb,
    // automatic gain (highest priority first).
    namespace fx = audio::effects;
    auto addEffect = [&](fx::EffectType type, int priority, auto&& settings) {
        const audio::Handle effect = engine.channelSetFX(h, type, priority);
        return effect != 0 && engine.fxSetParameters(effect, fx::Parameters(settings));
    };
    bool effectsSet = true;
    if (!eq.empty()) {
        const audio::Handle effect = engine.channelSetFX(h, fx::EffectType::PeakEq, 4);
        effectsSet = effect != 0;
        for (int band = 0; band < 10 && effectsSet; ++band)
            effectsSet = engine.fxSetParameters(
                effect, fx::Parameters(fx::equalizerBand(band, eq[std::size_t(band)])));
    }
    if (gain && effectsSet)
        effectsSet = addEffect(fx::EffectType::Compressor, 3, fx::outputGain(*gain));
    if (reverb && effectsSet)
        effectsSet = addEffect(fx::EffectType::Reverb, 2, fx::equalizerReverb(*reverb));
    if (autogain && effectsSet) {
        const std::uint64_t bytesPerSecond =
            std::uint64_t(info.freq) * info.chans *
            (any(options.sampleFlags & audio::ChannelFlags::SampleFloat) ? 4 : 2);
        effectsSet = addEffect(fx::EffectType::Damp, 1, fx::autoGain(bytesPerSecond));
    }
    if (!effectsSet) {
        std::fprintf(stderr, "velmora-tool convert: the effects could not be set (error %d)\n",
                     audio::bits(engine.errorGetCode()));
        return 1;
    }
    // A length beyond what 64 bits of frames hold is no limit (converting it
    // would be undefined, and gave an empty file).
    const double wantedFrames = seconds * double(info.freq);
    const std::uint64_t limit =
        seconds >= 0 && wantedFrames < 1.8e19 ? std::uint64_t(wantedFrames) : ~0ull;

    if (!toWav) {
        // MP3 and Ogg: the player's encoders, fed the channel's 16-bit data
        // as it is read, write a temporary file that replaces OUT only when
        // the encoder has finished well and the file is whole.
        const auto kind =
            extension == ".mp3" ? audio::encode::StreamKind::Mp3 : audio::encode::StreamKind::Ogg;
        audio::EncodedFileWriter output(engine, files[1], kind);
        const auto started = output.start(h);
        if (started != audio::EncodedFileWriter::Started::Yes) {
            std::fprintf(stderr, "velmora-tool convert: %s\n",
                         started == audio::EncodedFileWriter::Started::CannotWrite
                             ? output.error().c_str()
                             : "Couldn't start encoding.");
            return 1;
        }
        std::vector<std::int16_t> block(16384 * info.chans);
        std::uint64_t frames = 0;
        while (frames < limit) {
            const std::uint64_t want = std::min<std::uint64_t>(16384, limit - frames);
            const std::uint32_t got =
                engine.channelGetData(h, block.data(), std::uint32_t(want * info.chans * 2));
            if (got == audio::kBadData || got == 0) break;
            frames += got / (2 * info.chans);
            if (!output.active()) break;
        }
        if (!output.finish()) {
            std::fprintf(stderr, "velmora-tool convert: %s\n", output.error().c_str());
            return 1;
        }
        JsonObject out;
        out.add("input", files[0]).add("output", files[1]);
        out.add("decoder", audio::decoderName(r.kind));
        out.add("rate", std::int64_t(info.freq)).add("channels", std::int64_t(info.chans));
        out.add("encoder", extension == ".mp3" ? "lame" : "oggenc");
        out.add("frames", std::int64_t(frames));
        out.add("seconds", double(frames) / double(info.freq));
        std::printf("%s\n", out.str().c_str());
        return 0;
    }

    // The WAV goes to a temporary file and replaces OUT only when complete:
    // a failed or interrupted conversion leaves an existing OUT as it was.
    namespace enc = audio::encode;
    enc::WaveFormat format;
    format.tag = bits == 32 ? enc::WAVE_FORMAT_IEEE_FLOAT : enc::WAVE_FORMAT_PCM;
    format.channels = std::uint16_t(info.chans);
    format.rate = info.freq;
    format.bits = std::uint16_t(bits);
    std::string error;
    const auto writer = enc::WavFileEncoder::open(
        files[1], format, direct16 ? enc::SampleType::Int16 : enc::SampleType::Float32, &error,
        enc::WavFileEncoder::Mode::Replace);
    if (!writer) {
        std::fprintf(stderr, "velmora-tool convert: cannot write %s (%s)\n", files[1].c_str(),
                     error.c_str());
        return 1;
    }
    std::vector<float> block(16384 * info.chans);
    const std::size_t sampleBytes = direct16 ? 2 : sizeof(float);
    std::uint64_t frames = 0;
    while (frames < limit) {
        const std::uint32_t got =
            engine.channelGetData(h, block.data(), std::uint32_t(block.size() * sampleBytes));
        if (got == audio::kBadData || got == 0) break;
        std::size_t taken = got / (sampleBytes * info.chans);
        taken = std::size_t(std::min<std::uint64_t>(taken, limit - frames));
        if (!writer->write(block.data(), taken * sampleBytes * info.chans)) {
            std::fprintf(stderr, "velmora-tool convert: writing %s failed (%s)\n", files[1].c_str(),
                         writer->error().c_str());
            return 1;
        }
        frames += taken;
    }
    if (!writer->finish()) {
        std::fprintf(stderr, "velmora-tool convert: writing %s failed (%s)\n", files[1].c_str(),
                     writer->error().c_str());
        return 1;
    }
    JsonObject out;
    out.add("input", files[0]).add("output", files[1]);
    out.add("decoder", audio::decoderName(r.kind));
    out.add("rate", std::int64_t(info.freq)).add("channels", std::int64_t(info.chans));
    out.add("bits", int(bits)).add("frames", std::int64_t(frames));
    out.add("seconds", double(frames) / double(info.freq));
    std::printf("%s\n", out.str().c_str());
    return 0;
}

} // namespace

VELMORA_TOOL_COMMAND(convert,
                     "convert IN OUT.wav|.mp3|.ogg [--bits N] [--tempo T] [--pitch P] "
                     "[--rate HZ] [--seconds S] [--eq b1,...,b10] [--gain G] [--reverb R] "
                     "[--autogain]   decode to WAV, MP3 or Ogg",
                     convertCommand);

} // namespace velmora::tool
