/*
 * Describes wave formats and reads and writes their binary form. outputFormat picks the format for
 * a channel's data, and waveFormatChoices builds a labelled list to choose from. toWaveFormatEx
 * and fromWaveFormatEx convert to and from the packed little-endian structure, and wavHeader
 * places the same bytes in its fmt chunk. valid() is the gate for formats from outside: the size
 * arithmetic here and in the sample conversion counts on it.
 */
#include "audio/encode/WaveFormat.h"

#include <cstring>

namespace audio::encode {

namespace {

void put16(std::string& out, std::uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t v) {
    // Low half first, so 0x11223344 is stored as 44 33 22 11 whatever the byte order of the
    // machine.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::uint32_t get16(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

std::uint32_t get32(const unsigned char* p) {
    // get16 returns an unsigned 32-bit value, so the shift by 16 cannot overflow a signed int.
    return get16(p) | get16(p + 2) << 16;
}

std::string channelText(std::uint16_t channels) {
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + " channels";
}

} // namespace

// The tag decides which sample sizes are allowed, and these match what the conversion can produce:
// 32 bits is accepted both as integer PCM and as float, but 24 bits only as PCM.
bool WaveFormat::valid() const {
    if (channels == 0 || rate == 0) return false;
    switch (tag) {
    case WAVE_FORMAT_PCM:
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case WAVE_FORMAT_IEEE_FLOAT:
        return bits == 32;
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
        return bits == 8;
    default:
        return false;
    }
}

WaveFormat outputFormat(SampleType input, std::uint16_t channels, std::uint32_t rate,
                        EncodeFlags flags) {
    WaveFormat f;
    f.channels = channels;
    f.rate = rate;
    // 16-bit data stays 16-bit PCM, and the flags are not looked at.
    if (input == SampleType::Int16) {
        f.tag = WAVE_FORMAT_PCM;
        f.bits = 16;
        return f;
    }
    // The mask drops unrelated flags. Without one of the integer choices, float data stays 32-bit
    // float.
    switch (flags & EncodeFlags::FpMask) {
    case EncodeFlags::Fp8Bit:
        f.bits = 8;
        break;
    case EncodeFlags::Fp16Bit:
        f.bits = 16;
        break;
    case EncodeFlags::Fp24Bit:
        f.bits = 24;
        break;
    case EncodeFlags::Fp32Bit:
        f.bits = 32;
        break;
    default:
        f.tag = WAVE_FORMAT_IEEE_FLOAT;
        f.bits = 32;
        return f;
    }
    f.tag = WAVE_FORMAT_PCM;
    return f;
}

std::string toWaveFormatEx(const WaveFormat& f) {
    std::string out;
    put16(out, f.tag);
    put16(out, f.channels);
    put32(out, f.rate);
    put32(out, f.bytesPerSecond());
    put16(out, f.blockAlign());
    put16(out, f.bits);
    put16(out, 0); // cbSize
    return out;
}

std::optional<WaveFormat> fromWaveFormatEx(const void* data, std::size_t size) {
    // 16 bytes reach to the end of the bits field, so a structure without the trailing cbSize is
    // accepted too.
    if (!data || size < 16) return std::nullopt;
    const auto* p = static_cast<const unsigned char*>(data);
    WaveFormat f;
    f.tag = std::uint16_t(get16(p));
    f.channels = std::uint16_t(get16(p + 2));
    f.rate = get32(p + 4);
    f.bits = std::uint16_t(get16(p + 14));
    if (!f.valid()) return std::nullopt;
    // The stored block size has to agree with the one computed from the other fields, otherwise
    // frames would be read at the wrong stride. The stored byte rate is not checked.
    if (get16(p + 12) != f.blockAlign()) return std::nullopt;
    return f;
}

std::string wavHeader(const WaveFormat& f, std::optional<std::uint64_t> dataBytes) {
    const bool pcm = f.tag == WAVE_FORMAT_PCM;
    const std::uint32_t fmtSize = pcm ? 16 : 18;
    const std::uint32_t factSize = pcm ? 0 : 12;
    // Counts what follows the RIFF size field: "WAVE", the fmt chunk, the optional fact chunk and
    // the data chunk's own 8-byte head. PCM gives 4 + 24 + 0 + 8 = 36, other formats 4 + 26 + 12 +
    // 8 = 50; with the first 8 bytes the header is 44 or 58 bytes long.
    const std::uint32_t headerAfterRiff = 4 + (8 + fmtSize) + factSize + 8;
    std::uint32_t riffSize = 0xFFFFFFFFu, dataSize = 0xFFFFFFFFu, frames = 0xFFFFFFFFu;
    // Without a length the three sizes keep 0xFFFFFFFF. With 1001 bytes of PCM data the RIFF size
    // is 1001 + 36 + 1 = 1038, while the data size stays 1001. The format must be valid here, as
    // the frame count divides by its block size.
    if (dataBytes) {
        // Sizes above 4 GiB cannot be written: they saturate, and readers
        // then go on to the end of the file.
        std::uint64_t total = *dataBytes + headerAfterRiff + (*dataBytes & 1);
        riffSize = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(total);
        dataSize = *dataBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(*dataBytes);
        std::uint64_t count = *dataBytes / f.blockAlign();
        frames = count > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(count);
    }
    std::string out = "RIFF";
    put32(out, riffSize);
    out += "WAVEfmt ";
    put32(out, fmtSize);
    std::string fmt = toWaveFormatEx(f);
    // For PCM only the first 16 of the 18 bytes are taken, which leaves cbSize out.
    out.append(fmt.data(), fmtSize);
    if (!pcm) {
        out += "fact";
        put32(out, 4);
        put32(out, frames);
    }
    out += "data";
    put32(out, dataSize);
    return out;
}

std::vector<WaveFormatChoice> waveFormatChoices(std::uint16_t channels, std::uint32_t rate,
                                                SampleType channelData, FormatChoiceFlags flags) {
    auto make = [&](std::uint16_t tag, std::uint16_t bits, const char* kind) {
        WaveFormat f;
        f.tag = tag;
        f.channels = channels;
        f.rate = rate;
        f.bits = bits;
        return WaveFormatChoice{
            std::string(kind) + ", " + std::to_string(rate) + " Hz, " + channelText(channels), f};
    };
    std::vector<WaveFormatChoice> list = {
        make(WAVE_FORMAT_PCM, 8, "PCM 8-bit"),
        make(WAVE_FORMAT_PCM, 16, "PCM 16-bit"),
        make(WAVE_FORMAT_PCM, 24, "PCM 24-bit"),
        make(WAVE_FORMAT_IEEE_FLOAT, 32, "PCM 32-bit float"),
        make(WAVE_FORMAT_ALAW, 8, "A-law 8-bit"),
        make(WAVE_FORMAT_MULAW, 8, "mu-law 8-bit"),
    };
    if (any(flags & FormatChoiceFlags::Default)) {
        // These are positions in the list above, 3 for float and 1 for 16-bit PCM, so they must
        // change when its order does.
        std::size_t own = channelData == SampleType::Float32 ? 3 : 1;
        // Copied before the erase, which would leave a reference pointing at another entry. For
        // 16-bit data the list then starts 16-bit, 8-bit, 24-bit.
        WaveFormatChoice first = list[own];
        list.erase(list.begin() + std::ptrdiff_t(own));
        list.insert(list.begin(), first);
    }
    return list;
}

} // namespace audio::encode
