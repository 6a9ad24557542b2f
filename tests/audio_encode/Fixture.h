#pragma once
// Generated sound and an independent decoder (ffmpeg) for
// the encoder tests.

#include "support/Process.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace enctest {

inline constexpr std::uint32_t kRate = 44100;

using velmora::test::run;
using velmora::test::TempDir;

// Two tones and a slow swell, different in each channel, so an offset or a
// swapped channel shows.
inline std::vector<float> music(double seconds, double amplitude = 0.5) {
    std::size_t frames = std::size_t(seconds * kRate);
    std::vector<float> s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        double t = double(i) / kRate;
        double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 1.3 * t);
        s[2 * i] = float(amplitude * swell * std::sin(2 * std::numbers::pi * 440 * t));
        s[2 * i + 1] = float(amplitude * swell * std::sin(2 * std::numbers::pi * 660 * t + 1.0));
    }
    return s;
}

// The file decoded by ffmpeg to 44.1 kHz stereo floats.
inline std::vector<float> decode(const std::filesystem::path& file) {
    std::filesystem::path raw = file.string() + ".raw";
    if (run({"ffmpeg", "-v", "error", "-y", "-i", file.string(), "-f", "f32le", "-ac", "2", "-ar",
             "44100", raw.string()}) != 0)
        return {};
    std::ifstream in(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::uint32_t le32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

// Signal-to-noise ratio in dB of `got` against `ref` over `frames` frames,
// with `got` shifted by the best lag in [0, maxLag) (codecs add a delay).
inline double snrDb(const std::vector<float>& ref, const std::vector<float>& got,
                    std::size_t frames, std::size_t maxLag = 0) {
    double best = -1e9;
    for (std::size_t lag = 0; lag <= maxLag; ++lag) {
        if ((lag + frames) * 2 > got.size() || frames * 2 > ref.size()) break;
        double sig = 0, err = 0;
        for (std::size_t i = 0; i < frames * 2; ++i) {
            double r = ref[i], g = got[i + lag * 2];
            sig += r * r;
            err += (r - g) * (r - g);
        }
        best = std::max(best, 10 * std::log10(sig / std::max(err, 1e-20)));
    }
    return best;
}

} // namespace enctest
