#include "options/convert/Converter.h"

#include "audio/EncodeToFile.h"
#include "audio/encode/WavWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace velmora::options {
namespace fs = std::filesystem;
using namespace audio;

namespace {

// Frames read at a time: large enough to run at the decoder's speed, small
// enough that Cancel ends the work at once.
constexpr std::size_t kBlockFrames = 16384;

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true; // also hard links
    std::error_code ea, eb;
    const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

encode::EncodeFlags widthFlag(int bits) {
    switch (bits) {
    case 8:
        return encode::EncodeFlags::Fp8Bit;
    case 24:
        return encode::EncodeFlags::Fp24Bit;
    case 32:
        return encode::EncodeFlags::Fp32Bit;
    default:
        return encode::EncodeFlags::Fp16Bit;
    }
}

class Channel {
public:
    Channel(Engine& engine, Handle handle) : engine_(engine), handle_(handle) {}
    ~Channel() {
        engine_.streamFree(handle_);
        engine_.musicFree(handle_);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    Handle handle() const { return handle_; }

private:
    Engine& engine_;
    Handle handle_;
};

} // namespace

fs::path outputName(const fs::path& chosen) {
    std::string name = chosen.filename().string();
    for (char& c : name)
        if (c == ' ') c = '_';
    return chosen.parent_path() / name;
}

int progressPercent(std::uint64_t position, std::uint64_t length) {
    if (length == kBadPosition || length == 0 || position == kBadPosition) return -1;
    const long percent = std::lround(double(position) / double(length) * 100.0);
    return int(std::min(percent, 100L));
}

OutputKind outputKindFor(const fs::path& destination) {
    std::string ext = destination.extension().string();
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".mp3") return OutputKind::Mp3;
    if (ext == ".ogg") return OutputKind::Ogg;
    return OutputKind::Wav;
}

ConvertResult convertFile(Engine& engine, const ConvertRequest& request,
                          const std::function<void(const ConvertProgress&)>& progress,
                          const std::atomic<bool>& cancel) {
    ConvertResult result;
    auto report = [&](const ConvertProgress& p) {
        if (progress) progress(p);
    };
    if (request.source.empty() || request.destination.empty() ||
        !(request.bits == 8 || request.bits == 16 || request.bits == 24 || request.bits == 32)) {
        result.detail = "no source, no destination or an unknown sample width";
        return result;
    }
    if (sameFile(request.source, request.destination)) {
        result.outcome = ConvertOutcome::SameAsSource;
        result.detail = "the destination is the source file";
        return result;
    }
    report({ConvertStage::Opening, 0, 0});

    // 16 bits are read as 16-bit samples straight from the decoder; every
    // other width reads floats and converts them once, so 8 and 24 bits are
    // exact for every source.
    const bool direct16 = request.bits == 16;
    const encode::SampleType input =
        direct16 ? encode::SampleType::Int16 : encode::SampleType::Float32;
    ChainOptions chain = request.chain;
    chain.sampleFlags = direct16 ? ChannelFlags::None : ChannelFlags::SampleFloat;
    const ChainResult opened = openWithChain(engine, request.source.string(), chain);
    if (opened.handle == 0) {
        result.outcome = ConvertOutcome::CannotDecode;
        result.detail = "no decoder opens " + request.source.string();
        return result;
    }
    Channel channel(engine, opened.handle);
    const Handle h = channel.handle();
    ChannelInfo info;
    engine.channelGetInfo(h, info);
    const std::uint32_t chans = info.chans ? info.chans : 2;

    // WAV: our writer converts the floats to the chosen width, under a
    // temporary name of its own. MP3 and Ogg: the encoder reads a WAV of
    // that width on its standard input and writes a temporary file of
    // EncodedFileWriter's, put in place only when the encoder has finished
    // well.
    std::unique_ptr<encode::WavFileEncoder> writer;
    std::unique_ptr<EncodedFileWriter> encoded;
    if (request.kind == OutputKind::Wav) {
        encode::WaveFormat format;
        format.tag = encode::WAVE_FORMAT_PCM;
        format.channels = std::uint16_t(chans);
        format.rate = info.freq;
        format.bits = std::uint16_t(request.bits);
        std::string error;
        writer = encode::WavFileEncoder::open(request.destination, format, input, &error,
                                              encode::WavFileEncoder::Mode::Replace);
        if (!writer) {
            result.outcome = ConvertOutcome::WriteFailed;
            result.detail = error;
            return result;
        }
    } else {
        encoded = std::make_unique<EncodedFileWriter>(
            engine, request.destination,
            request.kind == OutputKind::Mp3 ? encode::StreamKind::Mp3 : encode::StreamKind::Ogg);
        // oggenc takes 8, 16 and 24-bit integers or floats: "32 bits" reaches
        // it as the floats themselves.
        const encode::EncodeFlags width =
            direct16 || (request.kind == OutputKind::Ogg && request.bits == 32)
                ? encode::EncodeFlags::None
                : widthFlag(request.bits);
        const auto started = encoded->start(h, width);
        if (started != EncodedFileWriter::Started::Yes) {
            result.outcome = started == EncodedFileWriter::Started::CannotWrite
                                 ? ConvertOutcome::WriteFailed
                                 : ConvertOutcome::CannotEncode;
            result.detail = encoded->error();
            return result;
        }
    }

    const std::uint64_t length = engine.channelGetLength(h);
    const bool hasLength = length != kBadPosition && length != 0;
    std::vector<float> block(kBlockFrames * chans); // also holds 16-bit frames
    int lastPercent = -2;
    long long lastSecond = -1;
    bool failed = false;
    while (!cancel.load(std::memory_order_relaxed)) {
        const std::uint32_t got =
            engine.channelGetData(h, block.data(), std::uint32_t(block.size() * sizeof(float)));
        if (got == kBadData || got == 0) {
            // The end of the source; a channel that is gone (the engine shut
            // down under the conversion) is a failure, never a whole file.
            ChannelInfo still;
            if (!engine.channelGetInfo(h, still)) {
                result.detail = "the source channel was closed";
                failed = true;
            }
            break;
        }
        if (writer && !writer->write(block.data(), got)) {
            result.detail = writer->error();
            failed = true;
            break;
        }
        if (encoded && !encoded->active()) {
            result.detail = "the encoder ended before the source";
            failed = true;
            break;
        }
        const std::uint64_t position = engine.channelGetPosition(h);
        const double seconds =
            position == kBadPosition ? 0.0 : engine.channelBytes2Seconds(h, position);
        const int percent = progressPercent(position, length);
        if (percent != lastPercent || (!hasLength && (long long)seconds != lastSecond)) {
            lastPercent = percent;
            lastSecond = (long long)seconds;
            report({ConvertStage::Converting, percent, seconds});
        }
        result.seconds = seconds;
    }
    const bool cancelled = cancel.load();

    report({ConvertStage::Closing, lastPercent < 0 ? 0 : lastPercent, result.seconds});
    if (writer) {
        if (cancelled || failed) {
            writer.reset(); // the temporary is removed; the destination stays as it was
        } else if (!writer->finish()) {
            result.detail = writer->error();
            failed = true;
        }
    } else if (cancelled || failed) {
        encoded->abandon(); // the encoder ends, its file goes; the destination stays
    } else if (!encoded->finish()) {
        result.detail = encoded->error();
        failed = true;
    }
    result.outcome = cancelled ? ConvertOutcome::Cancelled
                     : failed  ? ConvertOutcome::WriteFailed
                               : ConvertOutcome::Done;
    return result;
}

} // namespace velmora::options
