#pragma once
// Shared by the equalizer's tests: a config reader over a test's text, the
// live effects counted on an engine, and a tone's level in what was heard.

#include "audio/Engine.h"
#include "audio/effects/Parameters.h"
#include "common/ConfigTable.h"
#include "common/ProfileFile.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::equalizer::test {

// A config reader over the given config.ini text.
inline ConfigReader configOf(const std::string& text) {
    return ConfigReader(ProfileFile::parse(text), ScreenSize{1024, 768});
}

struct EffectCounts {
    int eq = 0, compressor = 0, reverb = 0, damp = 0;
    bool operator==(const EffectCounts&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const EffectCounts& c) {
    return os << "eq " << c.eq << ", compressor " << c.compressor << ", reverb " << c.reverb
              << ", damp " << c.damp;
}

// The live effects of each type: reading an effect's settings succeeds only
// on a handle that still exists.
inline EffectCounts countEffects(audio::Engine& engine) {
    namespace fx = audio::effects;
    EffectCounts c;
    for (audio::Handle h = 1; h < 300; ++h) {
        fx::Parameters p = fx::PeakEqParameters{};
        if (engine.fxGetParameters(h, p)) ++c.eq;
        p = fx::CompressorParameters{};
        if (engine.fxGetParameters(h, p)) ++c.compressor;
        p = fx::ReverbParameters{};
        if (engine.fxGetParameters(h, p)) ++c.reverb;
        p = fx::DampParameters{};
        if (engine.fxGetParameters(h, p)) ++c.damp;
    }
    return c;
}

// The amplitude of a tone of `hz` in the left channel of interleaved stereo
// frames at `rate` (Goertzel; exact for a whole number of the tone's periods).
inline double toneAmplitude(const std::vector<float>& stereo, double hz, double rate,
                            std::size_t first = 0, std::size_t frames = 0) {
    if (frames == 0) frames = stereo.size() / 2 - first;
    const double w = 2.0 * M_PI * hz / rate;
    double s1 = 0, s2 = 0;
    for (std::size_t i = first; i < first + frames; ++i) {
        const double s = stereo[i * 2] + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    return 2.0 * std::sqrt(power) / double(frames);
}

inline double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

} // namespace velmora::equalizer::test
