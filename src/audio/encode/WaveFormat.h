#pragma once
// Wave formats the encoders write, the conversion flags, and the list of
// formats a window offers in place of a system codec chooser.

#include "audio/Flags.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace audio::encode {

// Encoder flags as the player passes them. The Fp* values are a width
// field (FpMask), not single bits.
enum class EncodeFlags : std::uint32_t {
    None = 0,
    Fp8Bit = 2,
    Fp16Bit = 4,
    Fp24Bit = 6,
    Fp32Bit = 8,
    FpMask = 0xE,
    Pcm = 0x40,
    AutoFree = 0x40000,
};
// Flags of the wave-format choice.
enum class FormatChoiceFlags : std::uint32_t {
    None = 0,
    Default = 1, // offer the channel's own format first
};
} // namespace audio::encode
namespace audio {
template <>
struct EnableFlagOperators<encode::EncodeFlags> : std::true_type {};
template <>
struct EnableFlagOperators<encode::FormatChoiceFlags> : std::true_type {};
} // namespace audio
namespace audio::encode {
// Found by argument-dependent lookup for the flag sets of this namespace.
using audio::any;
using audio::operator|;
using audio::operator&;
using audio::operator^;
using audio::operator~;
using audio::operator|=;
using audio::operator&=;

// Format tags of the "fmt " chunk.
inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
inline constexpr std::uint16_t WAVE_FORMAT_ALAW = 6;
inline constexpr std::uint16_t WAVE_FORMAT_MULAW = 7;

struct WaveFormat {
    std::uint16_t tag = WAVE_FORMAT_PCM;
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16; // 8, 16, 24, 32 for PCM; 32 float; 8 for A-law / mu-law

    std::uint32_t blockAlign() const { return std::uint32_t(channels) * (bits / 8u); }
    std::uint32_t bytesPerSecond() const { return rate * blockAlign(); }
    bool valid() const;
    bool operator==(const WaveFormat&) const = default;
};

// The sample data a channel delivers.
enum class SampleType { Int16, Float32 };

inline std::uint32_t sampleBytes(SampleType t) {
    return t == SampleType::Int16 ? 2 : 4;
}

// The format written for a channel's data and the encoder flags: float data
// becomes integers of the FP_* width when one is given (8-bit is unsigned as
// WAV has it) and stays 32-bit float otherwise; 16-bit data passes unchanged.
WaveFormat outputFormat(SampleType input, std::uint16_t channels, std::uint32_t rate,
                        EncodeFlags flags);

// The 18-byte WAVEFORMATEX form of a format (cbSize 0), and back. The size
// is what a caller reserves for a chosen format.
inline constexpr std::size_t kWaveFormatExSize = 18;
std::string toWaveFormatEx(const WaveFormat& format);
std::optional<WaveFormat> fromWaveFormatEx(const void* data, std::size_t size);

// The bytes of a WAV file's header up to the start of its sample data:
// "RIFF", "fmt ", a "fact" chunk for formats other than integer PCM, "data".
// Without a data size (a stream whose length is not known yet) the sizes are
// 0xFFFFFFFF, which readers take as "to the end of the file or pipe".
std::string wavHeader(const WaveFormat& format, std::optional<std::uint64_t> dataBytes);

// One entry of the format choice: the text a window shows and the format.
struct WaveFormatChoice {
    std::string name;
    WaveFormat format;
};

// The formats offered for a channel of this rate and channel count: PCM 8,
// 16 and 24-bit, 32-bit float, A-law and mu-law. With FormatChoiceFlags::Default in flags,
// the entry matching the channel's own data comes first.
std::vector<WaveFormatChoice> waveFormatChoices(std::uint16_t channels, std::uint32_t rate,
                                                SampleType channelData = SampleType::Int16,
                                                FormatChoiceFlags flags = FormatChoiceFlags::None);

} // namespace audio::encode
