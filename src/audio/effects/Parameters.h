#pragma once
// The settings of the four channel effects, laid out field for field as the
// parameter structures the player fills in (names, order and units kept, so
// stored settings and callers need no translation), and the effect types.

#include <cstdint>
#include <variant>

namespace audio::effects {

// Effect types as the player passes them when it adds an effect.
enum class EffectType : std::uint32_t {
    Compressor = 1,
    Reverb = 8,
    PeakEq = 0x10004,
    Damp = 0x10008,
    LadspaPlugin = 0x7F000001u, // a DSP plug-in's module (ladspa::LadspaEffect)
};

// Channel masks: bit n stands for channel n + 1; -1 is every channel.
inline constexpr int BFX_CHANALL = -1;
inline constexpr int BFX_CHANNONE = 0;

// One band of the peaking equalizer, chosen by lBand. When fBandwidth is
// above 0 it gives the width in octaves and fQ is ignored; otherwise fQ is
// the quality factor.
struct PeakEqParameters {
    int lBand = 0;
    float fBandwidth = 1.0f; // octaves
    float fQ = 0.0f;
    float fCenter = 1000.0f; // Hz
    float fGain = 0.0f;      // dB, -15 ... 15
    int lChannel = BFX_CHANALL;
};

// The compressor. Ranges: gain -60 ... 60 dB (output gain), attack 0.01 ...
// 500 ms, release 50 ... 3000 ms, threshold -60 ... 0 dB, ratio 1 ... 100,
// pre-delay 0 ... 4 ms. The defaults are what a newly added compressor uses.
struct CompressorParameters {
    float fGain = 0.0f;
    float fAttack = 10.0f;
    float fRelease = 200.0f;
    float fThreshold = -20.0f;
    float fRatio = 3.0f;
    float fPredelay = 4.0f;
};

// The reverb. Ranges: input gain -96 ... 0 dB, mix -96 ... 0 dB (-96 = no
// reverb at all), reverb time 0.001 ... 3000 ms, high-frequency time ratio
// 0.001 ... 0.999 (how much shorter the treble decays).
struct ReverbParameters {
    float fInGain = 0.0f;
    float fReverbMix = 0.0f;
    float fReverbTime = 1000.0f;
    float fHighFreqRTRatio = 0.001f;
};

// The dynamic amplifier (automatic gain). Levels are in 16-bit sample units
// (0 ... 32768 = full scale): fTarget is the peak level it steers towards,
// fQuiet the level below which the sound counts as quiet and the gain is not
// raised. fRate (0 ... 1) is the part of the remaining way the gain moves up
// in each 10 ms; fGain the amplification it starts with; fDelay the time,
// in bytes of the channel's data, it waits after lowering the gain before it
// raises it again; lChannel 0 or -1 = all channels (one gain for all),
// otherwise a channel mask.
struct DampParameters {
    float fTarget = 30000.0f;
    float fQuiet = 800.0f;
    float fRate = 0.02f;
    float fGain = 1.0f;
    float fDelay = 0.0f;
    int lChannel = 0;
};

using Parameters =
    std::variant<PeakEqParameters, CompressorParameters, ReverbParameters, DampParameters>;

} // namespace audio::effects
