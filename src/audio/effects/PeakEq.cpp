/*
 * Runs a chain of peaking filters in place over interleaved float samples. Setting parameters
 * stores a band's target and marks it as moving; processing then goes through the buffer in
 * sub-blocks of kStep frames, moves such bands a step towards their targets, recomputes their
 * coefficients and filters. The bands work in series, each fed with the result of the one before.
 * Stereo takes a vector path and other channel counts a scalar one, both working on the same state
 * per band and channel. A reset clears that state and jumps straight to the targets.
 */
#include "audio/effects/Effects.h"
#include "audio/effects/Smoothing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audio::effects {

using detail::glide;

namespace {

// Tiny filter states are flushed so long silences never reach denormals.
constexpr double kFlush = 1e-25;

double flush(double v) {
    return std::fabs(v) < kFlush ? 0.0 : v;
}

// Mask bits reach channels 0 ... 30, which also keeps the shift within 32 bits; from channel 31
// on, BFX_CHANALL alone matches. A mask of 2 picks channel 1, the right one in stereo.
bool inMask(int mask, std::uint32_t ch) {
    return mask == BFX_CHANALL || (ch < 31 && (std::uint32_t(mask) & (1u << ch)));
}

bool usesBandwidth(const PeakEqParameters& p) {
    return p.fBandwidth > 0.0f;
}

// The result is in octaves or is a Q, depending on the band's settings, so Band::width has a
// meaning only together with usesBandwidth(band.set).
double widthOf(const PeakEqParameters& p) {
    return usesBandwidth(p) ? double(p.fBandwidth) : double(p.fQ);
}

} // namespace

// Every check comes before the first change to bands_, so a rejected call leaves the bands as they
// were. An accepted one mostly sets targets; the sound follows in process.
bool PeakEq::setParameters(const Parameters& params) {
    const auto* p = std::get_if<PeakEqParameters>(&params);
    if (!p) return false;
    // This limit also keeps the number of active bands within the lanes array of runStereo.
    if (p->lBand < 0 || p->lBand >= kMaxBands) return false;
    if (!detail::finite(p->fBandwidth) || !detail::finite(p->fQ) || !detail::finite(p->fCenter) ||
        !detail::finite(p->fGain))
        return false;
    if (p->fCenter <= 0.0f || p->fGain < -15.0f || p->fGain > 15.0f) return false;
    if (p->fBandwidth <= 0.0f && p->fQ <= 0.0f) return false;
    // Setting band 3 first makes four slots; the used flag tells process to pass over those that
    // have no settings yet.
    if (std::size_t(p->lBand) >= bands_.size()) bands_.resize(std::size_t(p->lBand) + 1);
    Band& band = bands_[std::size_t(p->lBand)];
    if (!band.used || usesBandwidth(band.set) != usesBandwidth(*p)) {
        // A new band starts flat at its place and glides to its gain; a
        // switch between bandwidth and Q has no common scale to glide on.
        if (!band.used) {
            band.gain = 0;
            band.logFreq = std::log(double(p->fCenter));
        }
        band.width = widthOf(*p);
    }
    band.used = true;
    band.set = *p;
    band.moving = true;
    // Only missing channels are filled with zeros. A band that is already playing keeps its filter
    // history, so a changed slider does not cut into the sound.
    band.state.resize(channels_, {0.0, 0.0});
    return true;
}

// The caller passes a PeakEqParameters whose lBand names the band wanted. What comes back is the
// target last set, not the value a glide has reached so far.
bool PeakEq::getParameters(Parameters& params) const {
    auto* p = std::get_if<PeakEqParameters>(&params);
    if (!p) return false;
    if (p->lBand < 0 || std::size_t(p->lBand) >= bands_.size()) return false;
    const Band& band = bands_[std::size_t(p->lBand)];
    if (!band.used) return false;
    *p = band.set;
    return true;
}

void PeakEq::reset() {
    for (Band& band : bands_) {
        for (auto& s : band.state)
            s = {0.0, 0.0};
        // Settings apply at once after a seek: nothing is playing to glide.
        band.gain = band.set.fGain;
        band.logFreq = std::log(double(band.set.fCenter));
        band.width = widthOf(band.set);
        // The values have already arrived, but the flag makes the next process call compute the
        // coefficients from them.
        band.moving = true;
    }
}

// Computes a peaking biquad from the gliding values, with all coefficients divided by a0 so that
// the filter loops need no division.
void PeakEq::updateCoeffs(Band& band, std::uint32_t rate) const {
    const double fs = double(rate);
    // Staying below half the rate keeps w0 under pi and sn above zero, as the divisions below
    // need. At 22050 Hz a 16000 Hz band is moved to 10804.5 Hz.
    const double f = std::clamp(std::exp(band.logFreq), 1.0, 0.49 * fs);
    // This is the square root of the linear gain: one factor goes into the numerator and one into
    // the denominator, so the peak is a * a. For 6 dB, a is about 1.41 and the peak about 2; for 0
    // dB, a is 1 and the filter changes nothing.
    const double a = std::pow(10.0, band.gain / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f / fs;
    const double cs = std::cos(w0);
    const double sn = std::sin(w0);
    double alpha;
    // The factor w0 / sn makes up for the way the digital filter narrows a band as its centre
    // nears half the rate.
    if (usesBandwidth(band.set))
        alpha = sn * std::sinh(std::numbers::ln2 / 2.0 * band.width * w0 / sn);
    else
        alpha = sn / (2.0 * band.width);
    const double a0 = 1.0 + alpha / a;
    band.c.b0 = (1.0 + alpha * a) / a0;
    band.c.b1 = -2.0 * cs / a0;
    band.c.b2 = (1.0 - alpha * a) / a0;
    band.c.a1 = band.c.b1;
    band.c.a2 = (1.0 - alpha / a) / a0;
}

// Uses |= rather than || so that all three glides run even when the first is still moving. The
// frequency glides as a logarithm, which makes the steps even in pitch. A glide that arrives lands
// exactly on its target, and the test for a gain of 0.0 in process depends on that.
bool PeakEq::stepBand(Band& band, double k) {
    bool moving = glide(band.gain, band.set.fGain, k, 1e-4);
    moving |= glide(band.logFreq, std::log(double(band.set.fCenter)), k, 1e-5);
    moving |= glide(band.width, widthOf(band.set), k, 1e-5);
    return moving;
}

// Needs interleaved stereo, the first `active` entries of active_ filled in, and state for two
// channels in those bands. States are copied into local lanes, run there and written back at the
// end.
void PeakEq::runStereo(float* block, std::size_t n, std::size_t active) {
    // Left and right in the two halves of one vector register: both
    // channels' filters of a band run in the same instructions.
    typedef double Pair __attribute__((vector_size(16)));
    struct Lane {
        Pair b0, b1, b2, a1, a2, s1, s2, keep; // keep: 1 where the band is off
    };
    Lane lanes[kMaxBands];
    for (std::size_t j = 0; j < active; ++j) {
        const Band& band = bands_[active_[j]];
        Lane& q = lanes[j];
        q.b0 = Pair{band.c.b0, band.c.b0};
        q.b1 = Pair{band.c.b1, band.c.b1};
        q.b2 = Pair{band.c.b2, band.c.b2};
        q.a1 = Pair{band.c.a1, band.c.a1};
        q.a2 = Pair{band.c.a2, band.c.a2};
        q.s1 = Pair{band.state[0][0], band.state[1][0]};
        q.s2 = Pair{band.state[0][1], band.state[1][1]};
        q.keep = Pair{inMask(band.set.lChannel, 0) ? 0.0 : 1.0,
                      inMask(band.set.lChannel, 1) ? 0.0 : 1.0};
        // A channel outside the mask gets the identity filter.
        for (int ch = 0; ch < 2; ++ch)
            if (q.keep[ch] != 0.0) {
                q.b0[ch] = 1;
                q.b1[ch] = q.b2[ch] = q.a1[ch] = q.a2[ch] = 0;
                q.s1[ch] = q.s2[ch] = 0;
            }
    }
    for (std::size_t i = 0; i < n; ++i) {
        Pair x = {block[2 * i], block[2 * i + 1]};
        for (std::size_t j = 0; j < active; ++j) {
            Lane& q = lanes[j];
            // Transposed direct form II: s1 and s2 carry the history, and s1 must take the old s2
            // before the next line replaces it.
            const Pair y = q.b0 * x + q.s1;
            q.s1 = q.b1 * x - q.a1 * y + q.s2;
            q.s2 = q.b2 * x - q.a2 * y;
            x = y;
        }
        // The chain stays in double until here and is rounded to float once; the scalar path
        // rounds after every band, so the last bits can differ.
        block[2 * i] = float(x[0]);
        block[2 * i + 1] = float(x[1]);
    }
    for (std::size_t j = 0; j < active; ++j) {
        Band& band = bands_[active_[j]];
        for (int ch = 0; ch < 2; ++ch)
            if (lanes[j].keep[ch] == 0.0)
                band.state[std::size_t(ch)] = {flush(lanes[j].s1[ch]), flush(lanes[j].s2[ch])};
    }
}

void PeakEq::process(float* samples, std::size_t frames, std::uint32_t channels,
                     std::uint32_t rate) {
    // Filter history belongs to a channel layout, so a new channel count starts all bands from
    // silence.
    if (channels != channels_) {
        channels_ = channels;
        for (Band& band : bands_)
            band.state.assign(channels, {0.0, 0.0});
    }
    // Coefficients depend on the rate, so even bands resting at their targets have to be computed
    // again.
    if (rate != rate_) {
        rate_ = rate;
        for (Band& band : bands_)
            band.moving = true;
    }
    const double k = detail::smoothFactor(kStep, rate, kSmoothSeconds);
    for (std::size_t start = 0; start < frames; start += kStep) {
        const std::size_t n = std::min(kStep, frames - start);
        float* block = samples + start * channels;
        // The bands that change the sound now, their coefficients and
        // states side by side: the frame loop then runs every band of every
        // channel per frame, so the independent filters overlap in the CPU.
        std::size_t active = 0;
        for (std::size_t b = 0; b < bands_.size(); ++b) {
            Band& band = bands_[b];
            if (!band.used) continue;
            // The step comes before the coefficients, so the pass in which a band arrives still
            // computes them for the exact target; later passes reuse them.
            if (band.moving) {
                band.moving = stepBand(band, k);
                updateCoeffs(band, rate);
            }
            // A flat band is the identity: its state has died away to zero.
            if (band.gain == 0.0 && !band.moving) {
                for (auto& st : band.state)
                    st = {0.0, 0.0};
                continue;
            }
            active_[active++] = b;
        }
        if (active == 0) continue;
        if (channels == 2) {
            runStereo(block, n, active);
            continue;
        }
        // Here one band runs over the whole sub-block before the next starts, one channel at a
        // time, with x stepping over the other channels' samples.
        for (std::size_t j = 0; j < active; ++j) {
            Band& band = bands_[active_[j]];
            const Coeffs c = band.c;
            for (std::uint32_t ch = 0; ch < channels; ++ch) {
                if (!inMask(band.set.lChannel, ch)) continue;
                double s1 = band.state[ch][0];
                double s2 = band.state[ch][1];
                float* x = block + ch;
                for (std::size_t i = 0; i < n; ++i, x += channels) {
                    const double in = *x;
                    const double y = c.b0 * in + s1;
                    s1 = c.b1 * in - c.a1 * y + s2;
                    s2 = c.b2 * in - c.a2 * y;
                    *x = float(y);
                }
                band.state[ch] = {flush(s1), flush(s2)};
            }
        }
    }
}

} // namespace audio::effects
