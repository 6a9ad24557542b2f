#pragma once
// The equalizer window's slider positions, as the sliders hold them (vertical
// sliders: the minimum is at the top, so a raised thumb is a negative
// position).

#include <array>

namespace velmora::equalizer {

inline constexpr int kBandCount = 10;
inline constexpr int kBandMin = -15, kBandMax = 15;
inline constexpr int kGainMin = -12, kGainMax = 12;
inline constexpr int kReverbMin = 0, kReverbMax = 20; // 20: no reverb

struct SliderPositions {
    std::array<int, kBandCount> bands{}; // -15 ... 15
    int gain = 0;                        // -12 ... 12
    int reverb = kReverbMax;             // 0 ... 20
};

} // namespace velmora::equalizer
