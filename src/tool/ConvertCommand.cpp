// velmora-tool convert IN OUT.wav [--bits 8|16|24|32] [--tempo T] [--pitch P]
// [--rate HZ] [--seconds S]: decodes IN through the decoder chain and the
// tempo stream as fast as the machine can, into a WAV file.

#include "audio/DecoderChain.h"
#include "audio/Engine.h"
#include "audio/wav/WavWriter.h"
#include "tool/Commands.h"
#include "tool/Json.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace velmora::tool {
namespace {

bool number(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && !text.empty();
}

int convertCommand(const Args& args) {
    std::vector<std::string> files;
    double bits = 16, tempo = 0, pitch = 0, rate = 0, seconds = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        std::fprintf(stderr, "usage: velmora-tool convert IN OUT.wav [--bits 8|16|24|32] "
                             "[--tempo T] [--pitch P] [--rate HZ] [--seconds S]\n");
        return 2;
    }
    if (!(bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        std::fprintf(stderr, "velmora-tool convert: --bits is 8, 16, 24 or 32\n");
        return 2;
    }
    if (std::filesystem::path(files[1]).extension() != ".wav") {
        std::fprintf(stderr, "velmora-tool convert: only WAV output is made here\n");
        return 2;
    }
    audio::Engine engine;
    if (!engine.init(0, 44100)) {
        std::fprintf(stderr, "velmora-tool convert: the audio engine did not start\n");
        return 1;
    }
    // 16-bit output reads 16-bit samples straight from the engine; the
    // other depths read floats and convert them once.
    const bool direct16 = bits == 16;
    audio::ChainOptions options;
    options.sampleFlags = direct16 ? 0 : audio::SAMPLE_FLOAT;
    const audio::ChainResult r = audio::openWithChain(engine, files[0], options);
    if (r.handle == 0) {
        std::fprintf(stderr, "velmora-tool convert: no decoder opens %s\n", files[0].c_str());
        return 1;
    }
    const audio::Handle h = engine.tempoCreate(
        r.handle, audio::FX_FREESOURCE | audio::STREAM_DECODE | options.sampleFlags);
    if (h == 0) {
        std::fprintf(stderr, "velmora-tool convert: no tempo stream (error %d)\n",
                     engine.errorGetCode());
        return 1;
    }
    engine.channelSetAttribute(h, audio::ATTRIB_TEMPO, float(tempo));
    engine.channelSetAttribute(h, audio::ATTRIB_TEMPO_PITCH, float(pitch));
    if (rate > 0) engine.channelSetAttribute(h, audio::ATTRIB_TEMPO_FREQ, float(rate));
    audio::ChannelInfo info;
    engine.channelGetInfo(h, info);

    audio::WavWriter writer;
    if (!writer.open(files[1], info.freq, info.chans, std::uint32_t(bits))) {
        std::fprintf(stderr, "velmora-tool convert: cannot write %s\n", files[1].c_str());
        return 1;
    }
    const std::uint64_t limit = seconds >= 0 ? std::uint64_t(seconds * info.freq) : ~0ull;
    std::vector<float> block(16384 * info.chans);
    const std::size_t sampleBytes = direct16 ? 2 : sizeof(float);
    while (writer.framesWritten() < limit) {
        const std::uint32_t got =
            engine.channelGetData(h, block.data(), std::uint32_t(block.size() * sampleBytes));
        if (got == audio::kBadData || got == 0) break;
        std::size_t frames = got / (sampleBytes * info.chans);
        frames = std::size_t(std::min<std::uint64_t>(frames, limit - writer.framesWritten()));
        const bool written =
            direct16 ? writer.write16(reinterpret_cast<const std::int16_t*>(block.data()), frames)
                     : writer.write(block.data(), frames);
        if (!written) {
            std::fprintf(stderr, "velmora-tool convert: writing %s failed\n", files[1].c_str());
            return 1;
        }
    }
    const std::uint64_t frames = writer.framesWritten();
    if (!writer.finish()) {
        std::fprintf(stderr, "velmora-tool convert: writing %s failed\n", files[1].c_str());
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
                     "convert IN OUT.wav [--bits N] [--tempo T] [--pitch P] [--rate HZ] "
                     "[--seconds S]   decode to WAV",
                     convertCommand);

} // namespace velmora::tool
