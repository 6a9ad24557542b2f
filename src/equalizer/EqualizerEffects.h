#pragma once
// The equalizer's effects on the playing channel: a ten-band peaking
// equalizer, a compressor whose output gain is the "Gain" slider, a reverb,
// and the optional automatic gain (a dynamic amplifier), each at priority 0.
// The window tells it the channel and its slider positions; this class
// decides which effects go on, with which settings.
//
// The handles of the last effects added are held; removing an effect does
// not clear its handle, and calls with a handle that no longer exists (a new
// channel, an effect already removed) fail inside the engine and change
// nothing.
//
// Threads: the caller's (the UI thread); the engine applies the effects on
// its own update thread.

#include "audio/Engine.h"
#include "equalizer/SliderPositions.h"

namespace velmora::equalizer {

class EqualizerEffects {
public:
    explicit EqualizerEffects(audio::Engine& engine) : engine_(engine) {}

    // With `on`: the three effects go on `channel` (any set held from an
    // earlier call is removed first, so a second call never stacks a set),
    // the bands start at 0 dB and the reverb at -96 dB, then the compressor
    // gets its whole settings with the gain slider's value (so a stored gain
    // is heard from a new channel's first sample), then the bands and the
    // reverb follow the sliders. Without `on`: the three are removed; the
    // automatic gain stays.
    void apply(audio::Handle channel, bool on, const SliderPositions& sliders);

    // After a band or gain slider moved: each band's gain follows its slider;
    // the compressor's gain only while the channel plays or is paused.
    void writeBands(audio::Handle channel, const SliderPositions& sliders);
    // After the reverb slider moved: the reverb's mix.
    void writeReverb(int reverbPosition);

    // The automatic gain on or off. On adds the dynamic amplifier (a held
    // one is removed first) with a delay of half a second of the channel's
    // bytes.
    void setAutoGain(audio::Handle channel, bool on);

    audio::Handle equalizerHandle() const { return eq_; }
    audio::Handle compressorHandle() const { return compressor_; }
    audio::Handle reverbHandle() const { return reverb_; }
    audio::Handle autoGainHandle() const { return damp_; }

private:
    void removeSet(audio::Handle channel);

    audio::Engine& engine_;
    audio::Handle eq_ = 0, compressor_ = 0, reverb_ = 0, damp_ = 0;
};

} // namespace velmora::equalizer
