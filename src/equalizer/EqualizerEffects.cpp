/*
 * Puts the equalizer's effects on a channel through the engine and later changes their settings in
 * place. apply builds the set and ends with writeBands and writeReverb, the same two methods that
 * follow later slider moves, so both paths share one conversion from position to engine value. The
 * handles kept from the last apply are the shared state through which the write methods reach the
 * effects. setAutoGain has a handle of its own, so it works independently of the set.
 */
#include "equalizer/EqualizerEffects.h"

#include "audio/effects/EqualizerSettings.h"

namespace velmora::equalizer {

namespace fx = audio::effects;

namespace {
constexpr int kPriority = 0;
} // namespace

void EqualizerEffects::removeSet(audio::Handle channel) {
    engine_.channelRemoveFX(channel, eq_);
    engine_.channelRemoveFX(channel, compressor_);
    engine_.channelRemoveFX(channel, reverb_);
}

void EqualizerEffects::apply(audio::Handle channel, bool on, const SliderPositions& sliders) {
    removeSet(channel);
    if (!on) return;
    eq_ = engine_.channelSetFX(channel, fx::EffectType::PeakEq, kPriority);
    compressor_ = engine_.channelSetFX(channel, fx::EffectType::Compressor, kPriority);
    reverb_ = engine_.channelSetFX(channel, fx::EffectType::Reverb, kPriority);
    // Every band is written once here, because writeBands changes only a band whose settings it
    // can read back.
    for (int band = 0; band < kBandCount; ++band)
        engine_.fxSetParameters(eq_, fx::equalizerBand(band, 0));
    engine_.fxSetParameters(reverb_, fx::equalizerReverb(kReverbMax)); // mix -96 dB
    // The channel has not started yet, so writeBands leaves the compressor
    // alone: its whole settings are written here.
    engine_.fxSetParameters(compressor_, fx::outputGain(sliders.gain));
    writeBands(channel, sliders);
    writeReverb(sliders.reverb);
}

void EqualizerEffects::writeBands(audio::Handle channel, const SliderPositions& sliders) {
    for (int band = 0; band < kBandCount; ++band) {
        // lBand has to be set before the read, as it tells the engine which band is meant; the
        // write then changes fGain and keeps the rest.
        fx::Parameters params = fx::PeakEqParameters{};
        std::get<fx::PeakEqParameters>(params).lBand = band;
        if (!engine_.fxGetParameters(eq_, params)) continue;
        std::get<fx::PeakEqParameters>(params).fGain =
            float(fx::bandGainDb(sliders.bands[std::size_t(band)]));
        engine_.fxSetParameters(eq_, params);
    }
    const audio::ActiveState state = engine_.channelIsActive(channel);
    if (state != audio::ActiveState::Playing && state != audio::ActiveState::Paused) return;
    fx::Parameters params = fx::CompressorParameters{};
    // The values read are not used: the read only tests that the compressor is there, and
    // outputGain supplies the whole settings.
    if (!engine_.fxGetParameters(compressor_, params)) return;
    engine_.fxSetParameters(compressor_, fx::outputGain(sliders.gain));
}

void EqualizerEffects::writeReverb(int reverbPosition) {
    fx::Parameters params = fx::ReverbParameters{};
    if (!engine_.fxGetParameters(reverb_, params)) return;
    std::get<fx::ReverbParameters>(params).fReverbMix = fx::reverbMixDb(reverbPosition);
    engine_.fxSetParameters(reverb_, params);
}

void EqualizerEffects::setAutoGain(audio::Handle channel, bool on) {
    engine_.channelRemoveFX(channel, damp_);
    if (!on) return;
    damp_ = engine_.channelSetFX(channel, fx::EffectType::Damp, kPriority);
    engine_.fxSetParameters(damp_, fx::autoGain(engine_.channelSeconds2Bytes(channel, 1.0)));
}

} // namespace velmora::equalizer
