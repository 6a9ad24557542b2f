#pragma once
// Turns a channel's sample data (16-bit integers or floats, interleaved)
// into the bytes of a wave format: rounding to the nearest step, clipping at
// full scale, G.711 for A-law and mu-law. 16-bit data written as 16-bit PCM
// is copied unchanged.

#include "audio/encode/WaveFormat.h"

#include <cstddef>
#include <string>

namespace audio::encode {

// Appends the converted form of `bytes` bytes of `input` data to `out`. A
// trailing part of a sample is ignored.
void convertSamples(const void* data, std::size_t bytes, SampleType input, const WaveFormat& format,
                    std::string& out);

// G.711 of one 16-bit sample.
unsigned char linearToAlaw(int sample);
unsigned char linearToMulaw(int sample);

} // namespace audio::encode
