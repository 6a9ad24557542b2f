/*
 * Steers the peak level of the selected channels towards a target by changing one gain per
 * sub-block. process() lowers the gain as soon as a peak would pass the target, holds it for a
 * delay, then lets it climb while the sound is louder than the quiet level. The gain, the envelope
 * and the hold carry over from block to block, and a gain set during playing is picked up by the
 * next sub-block.
 */
#include "audio/effects/Effects.h"
#include "audio/effects/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace audio::effects {

namespace {

constexpr double kFullScale = 32768.0; // the levels are in 16-bit sample units
constexpr double kLevelRelease = 0.2;  // seconds for the peak envelope to fall by 1/e

bool selected(int mask, std::uint32_t ch) {
    // Bit n stands for channel n, so a mask of 5 picks channels 0 and 2. Channels from 31 up are
    // reached only by the masks for all, which keeps the sign bit out of the test.
    if (mask == 0 || mask == BFX_CHANALL) return true;
    return ch < 31 && (std::uint32_t(mask) & (1u << ch));
}

} // namespace

bool Damp::setParameters(const Parameters& params) {
    const auto* p = std::get_if<DampParameters>(&params);
    if (!p) return false;
    for (float v : {p->fTarget, p->fQuiet, p->fRate, p->fGain, p->fDelay})
        if (!detail::finite(v)) return false;
    if (p->fTarget <= 0 || p->fTarget > kFullScale || p->fQuiet < 0 || p->fQuiet > kFullScale ||
        p->fRate < 0 || p->fRate > 1 || p->fGain < 0 || p->fDelay < 0)
        return false;
    // Only a changed fGain restarts the gain; setting the other values keeps the one reached so
    // far.
    if (p->fGain != set_.fGain) gainChanged_ = true;
    set_ = *p;
    if (!started_) gain_ = set_.fGain;
    return true;
}

bool Damp::getParameters(Parameters& params) const {
    auto* p = std::get_if<DampParameters>(&params);
    if (!p) return false;
    *p = set_;
    return true;
}

void Damp::reset() {
    // gain_ is kept, so the sound after a seek goes on at the gain already reached.
    level_ = 0.0f;
    holdLeft_ = 0;
}

void Damp::process(float* samples, std::size_t frames, std::uint32_t channels, std::uint32_t rate) {
    if (!started_) {
        started_ = true;
        gainChanged_ = false;
    }
    const float target = float(set_.fTarget / kFullScale);
    const float quiet = float(set_.fQuiet / kFullScale);
    // fDelay counts bytes: 8000 of them in 16-bit stereo are 2000 frames.
    const double delayFrames = double(set_.fDelay) / double(channels * sampleBytes_);
    // fRate is the part of the way covered per 10 ms; per sub-block:
    const double perStep = double(kStep) / (0.01 * rate);
    // At 48000 Hz, 10 ms are fifteen sub-blocks, so an fRate of 0.02 gives about 0.00135 for each,
    // and fifteen of them cover the 2 per cent.
    const float rise = float(1.0 - std::pow(1.0 - double(set_.fRate), perStep));
    const float fall = float(std::exp(-double(kStep) / (kLevelRelease * rate)));

    for (std::size_t start = 0; start < frames; start += kStep) {
        const std::size_t n = std::min(kStep, frames - start);
        float* block = samples + start * channels;

        float peak = 0.0f;
        const float* x = block;
        for (std::size_t i = 0; i < n; ++i, x += channels)
            for (std::uint32_t ch = 0; ch < channels; ++ch)
                if (selected(set_.lChannel, ch)) peak = std::max(peak, std::fabs(x[ch]));
        level_ = std::max(peak, level_ * fall);

        const float g0 = gain_;
        float g1 = g0;
        if (gainChanged_) {
            g1 = set_.fGain;
            gainChanged_ = false;
        }
        if (peak * g1 > target) {
            // Too loud: come down at once (ramped over this sub-block) and
            // wait the delay before rising again.
            g1 = target / peak;
            holdLeft_ = delayFrames;
        } else if (holdLeft_ > 0) {
            holdLeft_ -= double(n);
        } else if (level_ > quiet) {
            // Uses the slowly falling envelope, not this sub-block's peak, so short dips do not
            // pull the gain up.
            const float wanted = target / level_;
            if (wanted > g1) g1 += (wanted - g1) * rise;
        }
        gain_ = g1;

        const float step = (g1 - g0) / float(n);
        float* io = block;
        for (std::size_t i = 0; i < n; ++i, io += channels) {
            const float g = g0 + step * float(i + 1);
            for (std::uint32_t ch = 0; ch < channels; ++ch)
                if (selected(set_.lChannel, ch)) io[ch] *= g;
        }
    }
}

} // namespace audio::effects
