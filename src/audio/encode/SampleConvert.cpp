/*
 * Converts a block of interleaved samples to the bytes of a wave format and appends them to the
 * caller's string. convertSamples tries a plain copy first, then a tight loop for float to
 * multi-byte PCM, and leaves the rest to a loop that goes through float and picks the encoding per
 * sample. A-law and mu-law go through quantise at 16 bits first, so they get clipped values here.
 * No state is kept between calls.
 */
#include "audio/encode/SampleConvert.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace audio::encode {

namespace {

// Float to a signed integer of `bits`, rounded and clipped.
// (Clipping before rounding gives the same steps as after it; lrint rounds
// to the nearest step, ties to even, in one instruction.)
std::int32_t quantise(float v, int bits) {
    // At 16 bits the scale is 32768: 0.5 gives 16384, while 1.0 is clipped to 32767. Double is
    // needed because a float cannot hold 2147483647, the top step at 32 bits.
    const double scale = double(std::uint32_t(1) << (bits - 1));
    double x = double(v) * scale;
    // NaN would fail both range tests below and reach lrint, whose result for it is unspecified.
    if (!(x == x)) return 0; // NaN
    if (x > scale - 1) x = scale - 1;
    if (x < -scale) x = -scale;
    return std::int32_t(std::lrint(x));
}

} // namespace

unsigned char linearToAlaw(int sample) {
    int sign = sample < 0 ? 0 : 0x80;
    // Taking one off maps -1 to 0 and -32768 to 32767, so both signs fit 15 bits.
    int magnitude = sample < 0 ? -sample - 1 : sample; // 0 ... 32767
    magnitude >>= 3;                                   // 13-bit
    int exponent = 0;
    // Sample 1000 is 125 by now: 125 >> 5 is 3, so the exponent is 2, the mantissa 31 & 15 = 15,
    // and the byte 0xAF ^ 0x55 = 0xFA.
    for (int m = magnitude >> 5; m > 0; m >>= 1)
        ++exponent;
    int mantissa = exponent == 0 ? (magnitude >> 1) & 0x0F : (magnitude >> exponent) & 0x0F;
    return static_cast<unsigned char>((sign | (exponent << 4) | mantissa) ^ 0x55);
}

unsigned char linearToMulaw(int sample) {
    constexpr int kBias = 0x84, kClip = 32635;
    int sign = sample < 0 ? 0x80 : 0;
    int magnitude = sample < 0 ? -sample : sample;
    if (magnitude > kClip) magnitude = kClip;
    magnitude += kBias;
    int exponent = 7;
    // The clip and bias keep the magnitude between 132 and 32767, so the search can start at bit
    // 14. Sample 1000 becomes 1132, whose top bit is bit 10: exponent 3, mantissa 17 & 15 = 1,
    // byte ~0x31 = 0xCE.
    for (int mask = 0x4000; exponent > 0 && !(magnitude & mask); mask >>= 1)
        --exponent;
    int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return static_cast<unsigned char>(~(sign | (exponent << 4) | mantissa));
}

void convertSamples(const void* data, std::size_t bytes, SampleType input, const WaveFormat& format,
                    std::string& out) {
    const std::size_t count = bytes / sampleBytes(input);
    const auto* raw = static_cast<const unsigned char*>(data);
    if (input == SampleType::Int16 && format.tag == WAVE_FORMAT_PCM && format.bits == 16) {
        out.append(reinterpret_cast<const char*>(raw), count * 2);
        return;
    }
    if (input == SampleType::Float32 && format.tag == WAVE_FORMAT_IEEE_FLOAT) {
        out.append(reinterpret_cast<const char*>(raw), count * 4);
        return;
    }
    const std::size_t width = format.bits / 8u;
    const std::size_t start = out.size();
    out.resize(start + count * width);
    auto* to = reinterpret_cast<unsigned char*>(out.data() + start);
    // 8-bit PCM is kept out because it needs the offset of 128 that the general loop adds.
    if (input == SampleType::Float32 && format.tag == WAVE_FORMAT_PCM && width > 1) {
        // The common case of a conversion, without a choice per sample.
        for (std::size_t i = 0; i < count; ++i, to += width) {
            float v;
            std::memcpy(&v, raw + i * 4, 4);
            const auto u = std::uint32_t(quantise(v, format.bits));
            for (std::size_t b = 0; b < width; ++b)
                to[b] = static_cast<unsigned char>(u >> (8 * b));
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i, to += width) {
        float v;
        if (input == SampleType::Int16) {
            std::int16_t s;
            std::memcpy(&s, raw + i * 2, 2);
            // This division is exact in float, so quantise at 16 bits gives back s itself.
            v = float(s) / 32768.0f;
        } else {
            std::memcpy(&v, raw + i * 4, 4);
        }
        switch (format.tag) {
        case WAVE_FORMAT_IEEE_FLOAT:
            std::memcpy(to, &v, 4);
            break;
        case WAVE_FORMAT_ALAW:
            *to = linearToAlaw(quantise(v, 16));
            break;
        case WAVE_FORMAT_MULAW:
            *to = linearToMulaw(quantise(v, 16));
            break;
        default:
            if (format.bits == 8) {
                *to = static_cast<unsigned char>(quantise(v, 8) + 128); // 8-bit WAV is unsigned
            } else {
                const auto u = std::uint32_t(quantise(v, format.bits));
                for (std::size_t b = 0; b < width; ++b)
                    to[b] = static_cast<unsigned char>(u >> (8 * b));
            }
        }
    }
}

} // namespace audio::encode
