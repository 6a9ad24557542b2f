/*
 * Turns slider positions into filled-in effect parameter structures. The small dB functions do the
 * arithmetic on the integer position, and the builders put their result beside fixed values for
 * the other fields. Nothing is stored between calls, and the positions are used as given, so the
 * caller keeps them in range.
 */
#include "audio/effects/EqualizerSettings.h"

#include <cmath>

namespace audio::effects {

int bandGainDb(int position) {
    // The quotient drops its fraction on either side of zero, so -2 ... 2 all give 0 dB, while 7
    // gives -2 and -7 gives 2.
    return -position / 3;
}

int outputGainDb(int position) {
    return -position / 2;
}

float reverbMixDb(int position) {
    const long double p = position;
    return float(-0.012L * p * p * p);
}

PeakEqParameters equalizerBand(int index, int position) {
    PeakEqParameters p;
    p.lBand = index;
    p.fBandwidth = 2.5f;
    p.fQ = 0.0f;
    // An index outside the table gets 1000 Hz instead of a read past its end; lBand still carries
    // the index as given.
    p.fCenter = index >= 0 && index < 10 ? kEqualizerCentres[std::size_t(index)] : 1000.0f;
    p.fGain = float(bandGainDb(position));
    p.lChannel = BFX_CHANALL;
    return p;
}

CompressorParameters outputGain(int position) {
    CompressorParameters c;
    c.fGain = float(outputGainDb(position));
    c.fAttack = 10;
    c.fRelease = 200;
    c.fThreshold = -20;
    c.fRatio = 3;
    c.fPredelay = 4;
    return c;
}

ReverbParameters equalizerReverb(int position) {
    ReverbParameters r;
    r.fInGain = 0;
    r.fReverbMix = reverbMixDb(position);
    r.fReverbTime = 1200;
    r.fHighFreqRTRatio = 0.1f;
    return r;
}

DampParameters autoGain(std::uint64_t bytesPerSecond) {
    DampParameters d;
    d.fTarget = 30000;
    d.fQuiet = 800;
    d.fRate = 0.02f;
    d.fGain = 1;
    d.fDelay = float(std::nearbyint(double(bytesPerSecond) / 2.0));
    d.lChannel = 0;
    return d;
}

} // namespace audio::effects
