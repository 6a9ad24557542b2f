#include "audio/effects/Effects.h"
#include "audio/effects/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace audio::effects {

using detail::glide;

namespace {

// Line and diffuser lengths in frames at 44100 Hz, scaled to the rate:
// mutually prime, spread over 32 ... 64 ms so the echoes never line up.
constexpr std::array<double, Reverb::kLines> kLineFrames = {1433, 1601, 1867, 2053,
                                                            2251, 2399, 2617, 2797};
constexpr std::array<double, Reverb::kDiffusers> kDiffuserFrames = {142, 107, 379, 277};
constexpr float kDiffusion = 0.6f;
// Level of the reverberated sound at a mix of 0 dB, near the dry level for
// broadband sound.
constexpr float kWetScale = 0.6f;
// Keeps the loop away from denormal numbers during silence.
constexpr float kAntiDenormal = 1e-18f;
constexpr float kSqrt8 = 2.8284271247461903f;

float mixToLinear(float db) {
    return db <= -96.0f ? 0.0f : float(detail::dbToLinear(db));
}

// In-place Hadamard transform of eight values (the butterflies written out,
// all in registers), scaled to keep energy.
inline void hadamard8(float* v) {
    const float b0 = v[0] + v[1], b1 = v[0] - v[1], b2 = v[2] + v[3], b3 = v[2] - v[3];
    const float b4 = v[4] + v[5], b5 = v[4] - v[5], b6 = v[6] + v[7], b7 = v[6] - v[7];
    const float c0 = b0 + b2, c2 = b0 - b2, c1 = b1 + b3, c3 = b1 - b3;
    const float c4 = b4 + b6, c6 = b4 - b6, c5 = b5 + b7, c7 = b5 - b7;
    constexpr float scale = 0.35355339059327373f; // 1 / sqrt(8)
    v[0] = (c0 + c4) * scale;
    v[4] = (c0 - c4) * scale;
    v[1] = (c1 + c5) * scale;
    v[5] = (c1 - c5) * scale;
    v[2] = (c2 + c6) * scale;
    v[6] = (c2 - c6) * scale;
    v[3] = (c3 + c7) * scale;
    v[7] = (c3 - c7) * scale;
}

} // namespace

bool Reverb::setParameters(const Parameters& params) {
    const auto* p = std::get_if<ReverbParameters>(&params);
    if (!p) return false;
    for (float v : {p->fInGain, p->fReverbMix, p->fReverbTime, p->fHighFreqRTRatio})
        if (!detail::finite(v)) return false;
    if (p->fInGain < -96 || p->fInGain > 0 || p->fReverbMix < -96 || p->fReverbMix > 0 ||
        p->fReverbTime < 0.001f || p->fReverbTime > 3000 || p->fHighFreqRTRatio < 0.001f ||
        p->fHighFreqRTRatio > 0.999f)
        return false;
    set_ = *p;
    loopMoving_ = true;
    return true;
}

bool Reverb::getParameters(Parameters& params) const {
    auto* p = std::get_if<ReverbParameters>(&params);
    if (!p) return false;
    *p = set_;
    return true;
}

void Reverb::reset() {
    for (Line& line : lines_) {
        std::fill(line.buf.begin(), line.buf.end(), 0.0f);
        line.lp = 0;
    }
    for (Diffuser& d : diffusers_)
        std::fill(d.buf.begin(), d.buf.end(), 0.0f);
}

void Reverb::prepare(std::uint32_t rate) {
    rate_ = rate;
    const double scale = double(rate) / 44100.0;
    for (int i = 0; i < kLines; ++i) {
        lines_[i].buf.assign(std::max(kStep, std::size_t(kLineFrames[i] * scale)), 0.0f);
        lines_[i].pos = 0;
        lines_[i].lp = 0;
    }
    for (int i = 0; i < kDiffusers; ++i) {
        diffusers_[i].buf.assign(std::max<std::size_t>(1, std::size_t(kDiffuserFrames[i] * scale)),
                                 0.0f);
        diffusers_[i].pos = 0;
    }
    loopMoving_ = true;
}

void Reverb::updateLoop() {
    // Each line loses 60 dB over the reverb time at low frequencies and over
    // time x ratio at the top; a one-pole low-pass inside the loop joins the
    // two (gain g at 0 Hz, g x r at half the rate).
    const double seconds = time_ / 1000.0;
    for (Line& line : lines_) {
        const double len = double(line.buf.size());
        const double gLow = std::pow(10.0, -3.0 * len / (seconds * rate_));
        const double gHigh = std::pow(10.0, -3.0 * len / (seconds * ratio_ * rate_));
        const double r = gHigh / gLow;
        line.g = float(gLow);
        line.p = float((1.0 - r) / (1.0 + r));
    }
}

void Reverb::process(float* samples, std::size_t frames, std::uint32_t channels,
                     std::uint32_t rate) {
    if (rate != rate_) prepare(rate);
    if (first_) {
        time_ = set_.fReverbTime;
        ratio_ = set_.fHighFreqRTRatio;
        inGain_ = float(detail::dbToLinear(set_.fInGain));
        mix_ = mixToLinear(set_.fReverbMix);
        loopMoving_ = true;
        first_ = false;
    }
    const double k = detail::smoothFactor(kStep, rate, kSmoothSeconds);
    const float inv = 1.0f / float(channels);

    for (std::size_t start = 0; start < frames; start += kStep) {
        const std::size_t n = std::min(kStep, frames - start);
        float* io = samples + start * channels;

        if (loopMoving_) {
            bool moving = glide(time_, set_.fReverbTime, k, 1e-3);
            moving |= glide(ratio_, set_.fHighFreqRTRatio, k, 1e-6);
            updateLoop();
            loopMoving_ = moving;
        }
        double nextIn = inGain_, nextMix = mix_;
        glide(nextIn, detail::dbToLinear(set_.fInGain), k, 1e-6);
        glide(nextMix, mixToLinear(set_.fReverbMix), k, 1e-6);
        const float in0 = inGain_, mix0 = mix_;
        const float inStep = (float(nextIn) - in0) / float(n);
        const float mixStep = (float(nextMix) - mix0) / float(n);

        if (mix0 == 0.0f && float(nextMix) == 0.0f) {
            // A muted mix (-96 dB, the equalizer's default) hears nothing of
            // the tank: only the input gain runs. The tank is emptied once,
            // so a mix turned up later starts from silence, as a new reverb.
            if (!tankSilent_) {
                reset();
                tankSilent_ = true;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const float gIn = in0 + inStep * float(i + 1);
                for (std::uint32_t ch = 0; ch < channels; ++ch)
                    io[ch] *= gIn;
                io += channels;
            }
            inGain_ = float(nextIn);
            mix_ = float(nextMix);
            continue;
        }
        tankSilent_ = false;

        // Every delay is longer than a sub-block, so within one the reads
        // never see this sub-block's writes: each stage runs over the whole
        // sub-block at once, eight lines side by side.
        float d[kStep];
        for (std::size_t i = 0; i < n; ++i) {
            float mono = 0.0f;
            const float* f = io + i * channels;
            for (std::uint32_t ch = 0; ch < channels; ++ch)
                mono += f[ch];
            d[i] = mono * inv * (in0 + inStep * float(i + 1)) + kAntiDenormal;
        }
        for (Diffuser& df : diffusers_) {
            const std::size_t size = df.buf.size();
            std::size_t pos = df.pos;
            for (std::size_t i = 0; i < n; ++i) {
                const float delayed = df.buf[pos];
                const float v = d[i] + kDiffusion * delayed;
                d[i] = delayed - kDiffusion * v;
                df.buf[pos] = v;
                if (++pos == size) pos = 0;
            }
            df.pos = pos;
        }
        float v[kStep][kLines];
        float lp[kLines], a[kLines], p[kLines];
        float* buf[kLines];
        std::size_t pos[kLines], size[kLines];
        for (int l = 0; l < kLines; ++l) {
            lp[l] = lines_[l].lp;
            p[l] = lines_[l].p;
            a[l] = lines_[l].g * (1.0f - p[l]);
            buf[l] = lines_[l].buf.data();
            pos[l] = lines_[l].pos;
            size[l] = lines_[l].buf.size();
        }
        for (std::size_t i = 0; i < n; ++i)
            for (int l = 0; l < kLines; ++l) {
                std::size_t at = pos[l] + i;
                if (at >= size[l]) at -= size[l];
                lp[l] = a[l] * buf[l][at] + p[l] * lp[l];
                v[i][l] = lp[l];
            }
        for (int l = 0; l < kLines; ++l)
            lines_[l].lp = lp[l];
        float wetL[kStep], wetR[kStep];
        for (std::size_t i = 0; i < n; ++i) {
            // Rows 1 and 2 of the Hadamard matrix are the two output sign
            // patterns: the transform gives both channels' sums as well.
            hadamard8(v[i]);
            const float g = kWetScale * kSqrt8 * (mix0 + mixStep * float(i + 1));
            wetL[i] = v[i][1] * g;
            wetR[i] = v[i][2] * g;
        }
        for (int l = 0; l < kLines; ++l) {
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t at = pos[l] + i;
                if (at >= size[l]) at -= size[l];
                buf[l][at] = d[i] + v[i][l];
            }
            std::size_t next = pos[l] + n;
            lines_[l].pos = next >= size[l] ? next - size[l] : next;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const float gIn = in0 + inStep * float(i + 1);
            for (std::uint32_t ch = 0; ch < channels; ++ch)
                io[ch] = io[ch] * gIn + ((ch & 1) ? wetR[i] : wetL[i]);
            io += channels;
        }
        inGain_ = float(nextIn);
        mix_ = float(nextMix);
    }
}

} // namespace audio::effects
