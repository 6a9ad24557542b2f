#pragma once
// The equalizer window's sliders turned into effect settings: the ten bands,
// the output gain (the compressor's gain), the reverb mix and the automatic
// gain. Shared by the equalizer window and `velmora-tool convert`.

#include "audio/effects/Parameters.h"

#include <array>
#include <cstdint>

namespace audio::effects {

// Band centres in Hz; the first is 30 although its label says 31.
inline constexpr std::array<float, 10> kEqualizerCentres = {30,   62,   125,  250,  500,
                                                            1000, 2000, 4000, 8000, 16000};

// Band gain for a band slider position (-15 ... 15, minimum at the top):
// the negated position divided by 3, truncated towards zero (-5 ... 5 dB).
int bandGainDb(int position);
// Output gain for the gain slider position (-12 ... 12): the negated
// position divided by 2, truncated towards zero (-6 ... 6 dB).
int outputGainDb(int position);
// Reverb mix for the reverb slider position (0 ... 20): -0.012 x p^3 dB,
// worked out in extended precision and kept as a float (20 gives -96).
float reverbMixDb(int position);

// Band `index` (0 ... 9): 2.5 octaves, Q 0, its centre, all channels.
PeakEqParameters equalizerBand(int index, int position);
// The compressor carrying the output gain: attack 10 ms, release 200 ms,
// threshold -20 dB, ratio 3, pre-delay 4 ms.
CompressorParameters outputGain(int position);
// Input gain 0 dB, the mix, reverb time 1200 ms, high-frequency ratio 0.1.
ReverbParameters equalizerReverb(int position);
// Target 30000, quiet 800, rate 0.02, gain 1, channel 0, and a delay of
// half the channel's bytes per second (rounded, halves to even).
DampParameters autoGain(std::uint64_t bytesPerSecond);

} // namespace audio::effects
