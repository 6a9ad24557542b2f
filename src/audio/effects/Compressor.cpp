/*
 * Lowers the gain of sound whose peak level passes a threshold. setParameters() checks and stores
 * the settings; for each sub-block process() moves smoothed copies towards them, follows the peak
 * across the channels and derives one gain from it. The sound itself runs through a ring of frames
 * that delays it, and the gain is applied on the way out. prepare() sizes that ring and must run
 * before it is used, which process() sees to whenever the channel count or rate changes.
 */
#include "audio/effects/Effects.h"
#include "audio/effects/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace audio::effects {

using detail::glide;

namespace {

// Must cover the longest pre-delay setParameters() accepts, 4 ms, since the ring is sized from it.
constexpr double kMaxPredelaySeconds = 0.004;
constexpr std::size_t kTapFadeFrames = 256; // crossfade when the pre-delay changes

std::size_t predelayFrames(float ms, std::uint32_t rate) {
    return std::size_t(std::lround(double(ms) / 1000.0 * double(rate)));
}

} // namespace

bool Compressor::setParameters(const Parameters& params) {
    const auto* p = std::get_if<CompressorParameters>(&params);
    if (!p) return false;
    // NaN would slip through the range checks below, as every comparison with it is false.
    for (float v : {p->fGain, p->fAttack, p->fRelease, p->fThreshold, p->fRatio, p->fPredelay})
        if (!detail::finite(v)) return false;
    if (p->fGain < -60 || p->fGain > 60 || p->fAttack < 0.01f || p->fAttack > 500 ||
        p->fRelease < 50 || p->fRelease > 3000 || p->fThreshold < -60 || p->fThreshold > 0 ||
        p->fRatio < 1 || p->fRatio > 100 || p->fPredelay < 0 || p->fPredelay > 4)
        return false;
    set_ = *p;
    return true;
}

bool Compressor::getParameters(Parameters& params) const {
    auto* p = std::get_if<CompressorParameters>(&params);
    if (!p) return false;
    *p = set_;
    return true;
}

void Compressor::reset() {
    std::fill(delay_.begin(), delay_.end(), 0.0f);
    env_ = 0;
    // Before the first block there is no rate to turn milliseconds into frames; prepare() sets the
    // tap then. No crossfade is needed, as the ring has just been silenced.
    if (rate_) {
        tap_ = newTap_ = predelayFrames(set_.fPredelay, rate_);
        fadeLeft_ = 0;
    }
}

void Compressor::prepare(std::uint32_t channels, std::uint32_t rate) {
    channels_ = channels;
    rate_ = rate;
    // At 44100 Hz, 176.4 frames round up to 177 and give a ring of 179, while the longest tap is
    // 176, so a read never laps the write position.
    ringFrames_ = std::size_t(std::ceil(kMaxPredelaySeconds * rate)) + 2;
    delay_.assign(ringFrames_ * channels, 0.0f);
    writePos_ = 0;
    tap_ = newTap_ = predelayFrames(set_.fPredelay, rate);
    fadeLeft_ = 0;
}

void Compressor::process(float* samples, std::size_t frames, std::uint32_t channels,
                         std::uint32_t rate) {
    if (channels != channels_ || rate != rate_) prepare(channels, rate);
    if (first_) {
        // The detector settings take effect at once; the output gain still
        // glides up from unity so adding the effect to a playing channel is
        // smooth.
        thresholdDb_ = set_.fThreshold;
        ratio_ = set_.fRatio;
        first_ = false;
    }
    const double k = detail::smoothFactor(kStep, rate, kSmoothSeconds);
    // One-pole coefficients per frame: after fAttack milliseconds the envelope has covered about
    // 63 per cent of a jump in level.
    const double attack = 1.0 - std::exp(-1.0 / (double(set_.fAttack) / 1000.0 * rate));
    const double release = 1.0 - std::exp(-1.0 / (double(set_.fRelease) / 1000.0 * rate));

    for (std::size_t start = 0; start < frames; start += kStep) {
        const std::size_t n = std::min(kStep, frames - start);
        float* block = samples + start * channels;

        glide(gainDb_, set_.fGain, k, 1e-4);
        glide(thresholdDb_, set_.fThreshold, k, 1e-4);
        glide(ratio_, set_.fRatio, k, 1e-5);
        // A pre-delay changed during a crossfade waits until that fade is over, so only two taps
        // are ever mixed.
        if (fadeLeft_ == 0) {
            std::size_t wanted = std::min(predelayFrames(set_.fPredelay, rate), ringFrames_ - 1);
            if (wanted != tap_) {
                newTap_ = wanted;
                fadeLeft_ = kTapFadeFrames;
            }
        }

        // Detector on the undelayed sound: the pre-delay lets the gain act
        // ahead of the peaks it reacts to.
        double env = env_;
        const float* x = block;
        for (std::size_t i = 0; i < n; ++i) {
            float peak = 0.0f;
            for (std::uint32_t ch = 0; ch < channels; ++ch)
                peak = std::max(peak, std::fabs(*x++));
            const double coeff = peak > env ? attack : release;
            env += (double(peak) - env) * coeff;
        }
        // Tiny values are cut to zero, which ends the endless decay and keeps them from the
        // logarithm below.
        env_ = env < 1e-12 ? 0.0 : env;

        double reductionDb = 0.0;
        if (env_ > 0.0) {
            // With a threshold of -20 dB, a ratio of 3 and an envelope of 0.5 (-6 dB), the sound
            // is 14 dB over and is lowered by two thirds of that, about 9.3 dB.
            const double over = 20.0 * std::log10(env_) - thresholdDb_;
            if (over > 0.0) reductionDb = -over * (1.0 - 1.0 / ratio_);
        }
        const float g0 = lastGain_;
        const float g1 = float(detail::dbToLinear(reductionDb + gainDb_));
        const float stepGain = (g1 - g0) / float(n);

        float* io = block;
        for (std::size_t i = 0; i < n; ++i) {
            const float g = g0 + stepGain * float(i + 1);
            float* ring = delay_.data();
            float* slot = ring + writePos_ * channels;
            for (std::uint32_t ch = 0; ch < channels; ++ch)
                slot[ch] = io[ch];
            // The current frame is already in the ring, so a tap of 0 returns it undelayed.
            // Position 10 with a tap of 176 in a ring of 179 wraps to 13.
            const std::size_t readA =
                writePos_ >= tap_ ? writePos_ - tap_ : writePos_ + ringFrames_ - tap_;
            const float* a = ring + readA * channels;
            if (fadeLeft_ > 0) {
                const std::size_t readB =
                    writePos_ >= newTap_ ? writePos_ - newTap_ : writePos_ + ringFrames_ - newTap_;
                const float* b = ring + readB * channels;
                // Runs from 0 to 255/256; the frame after that reads the new tap alone.
                const float t = 1.0f - float(fadeLeft_) / float(kTapFadeFrames);
                for (std::uint32_t ch = 0; ch < channels; ++ch)
                    io[ch] = (a[ch] + (b[ch] - a[ch]) * t) * g;
                if (--fadeLeft_ == 0) tap_ = newTap_;
            } else {
                for (std::uint32_t ch = 0; ch < channels; ++ch)
                    io[ch] = a[ch] * g;
            }
            io += channels;
            if (++writePos_ == ringFrames_) writePos_ = 0;
        }
        lastGain_ = g1;
    }
}

} // namespace audio::effects
