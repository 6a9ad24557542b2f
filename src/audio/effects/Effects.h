#pragma once
// The four effects. Each one processes blocks in sub-blocks of kStep frames:
// settings move towards their targets once per sub-block (one-pole smoothing
// with a time constant of kSmoothSeconds) and gains are ramped linearly
// across it, so changes while playing are free of clicks.

#include "audio/effects/Effect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio::effects {

inline constexpr std::size_t kStep = 32;
inline constexpr double kSmoothSeconds = 0.015;

// Ten (or more) RBJ peaking biquads in series. Bands are created by the first
// setParameters() with their index and start flat, then glide to their gain.
class PeakEq final : public Effect {
public:
    static constexpr int kMaxBands = 64;

    EffectType type() const override { return EffectType::PeakEq; }
    void process(float* samples, std::size_t frames, std::uint32_t channels,
                 std::uint32_t rate) override;
    void reset() override;
    bool setParameters(const Parameters& params) override;
    bool getParameters(Parameters& params) const override;

private:
    struct Coeffs {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct Band {
        bool used = false;
        PeakEqParameters set;                    // as last set
        double gain = 0, logFreq = 0, width = 0; // current (smoothed)
        bool moving = true;
        Coeffs c;
        std::vector<std::array<double, 2>> state; // per channel (DF2 transposed)
    };
    void updateCoeffs(Band& band, std::uint32_t rate) const;
    bool stepBand(Band& band, double k);
    void runStereo(float* block, std::size_t n, std::size_t active);

    std::vector<Band> bands_;
    std::array<std::size_t, kMaxBands> active_{};
    std::uint32_t rate_ = 0;
    std::uint32_t channels_ = 0;
};

// Feed-forward compressor with a peak detector linked over all channels, the
// pre-delay as look-ahead on the signal path, and the output gain.
class Compressor final : public Effect {
public:
    EffectType type() const override { return EffectType::Compressor; }
    void process(float* samples, std::size_t frames, std::uint32_t channels,
                 std::uint32_t rate) override;
    void reset() override;
    bool setParameters(const Parameters& params) override;
    bool getParameters(Parameters& params) const override;

private:
    void prepare(std::uint32_t channels, std::uint32_t rate);

    CompressorParameters set_;
    std::uint32_t rate_ = 0, channels_ = 0;
    double gainDb_ = 0, thresholdDb_ = -20, ratio_ = 3; // smoothed
    double env_ = 0;
    float lastGain_ = 1.0f;
    std::vector<float> delay_; // ring of frames
    std::size_t ringFrames_ = 0, writePos_ = 0;
    std::size_t tap_ = 0, newTap_ = 0, fadeLeft_ = 0;
    bool first_ = true;
};

// Feedback delay network of eight lines with a Hadamard matrix, four input
// diffusers, and per-line one-pole damping giving the reverb time at low
// frequencies and reverb time x ratio at high ones.
class Reverb final : public Effect {
public:
    static constexpr int kLines = 8;
    static constexpr int kDiffusers = 4;

    EffectType type() const override { return EffectType::Reverb; }
    void process(float* samples, std::size_t frames, std::uint32_t channels,
                 std::uint32_t rate) override;
    void reset() override;
    bool setParameters(const Parameters& params) override;
    bool getParameters(Parameters& params) const override;

private:
    void prepare(std::uint32_t rate);
    void updateLoop();

    ReverbParameters set_;
    std::uint32_t rate_ = 0;
    double time_ = 1000, ratio_ = 0.001; // smoothed
    float inGain_ = 1.0f, mix_ = 0.0f;   // linear, smoothed
    bool loopMoving_ = true, first_ = true;
    bool tankSilent_ = false; // the delay lines hold nothing (the mix was muted)
    struct Line {
        std::vector<float> buf;
        std::size_t pos = 0;
        float g = 0, p = 0, lp = 0;
    };
    std::array<Line, kLines> lines_;
    struct Diffuser {
        std::vector<float> buf;
        std::size_t pos = 0;
    };
    std::array<Diffuser, kDiffusers> diffusers_;
};

// Dynamic amplifier: steers the peak level of the sound towards the target.
class Damp final : public Effect {
public:
    EffectType type() const override { return EffectType::Damp; }
    void process(float* samples, std::size_t frames, std::uint32_t channels,
                 std::uint32_t rate) override;
    void reset() override;
    bool setParameters(const Parameters& params) override;
    bool getParameters(Parameters& params) const override;

    // Bytes per sample of the channel's data (2 for 16-bit, 4 for float),
    // which turns fDelay into a time. The engine sets it; 2 by default.
    void setSampleBytes(std::uint32_t bytes) { sampleBytes_ = bytes ? bytes : 2; }

private:
    DampParameters set_;
    std::uint32_t sampleBytes_ = 2;
    float gain_ = 1.0f;
    float level_ = 0.0f;  // peak envelope of the sound before the gain
    double holdLeft_ = 0; // frames left before the gain may rise
    bool started_ = false;
    bool gainChanged_ = false;
};

} // namespace audio::effects
