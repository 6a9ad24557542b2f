#pragma once
// The playing channel as the plug-ins' sound: its newest samples as the
// built-in visuals read them (channelGetData, 16-bit, or floats turned into
// 16-bit for a channel opened with float samples), and its facts (the real
// sample rate and channel count, position and length).

#include "audio/Engine.h"
#include "vis/plugins/PluginRunner.h"

#include <array>
#include <atomic>

namespace velmora::vis::plugins {

class ChannelSound : public SoundSource {
public:
    // Sample frames read each time (the built-in visuals' 2048 bytes of 16-bit stereo).
    static constexpr int kFrames = 512;

    explicit ChannelSound(audio::Engine& engine) : engine_(engine) {}
    // The channel to read (0: none). Any thread.
    void setChannel(audio::Handle channel) { channel_ = channel; }
    audio::Handle channel() const { return channel_; }

    // On the render thread: false unless the channel is playing.
    bool read(AudioBlock& block) override;
    // On the render thread: the channel's position, length, rate and
    // channels; false when no channel is set or it is gone.
    bool refresh(TrackFacts& facts) override;

private:
    audio::Engine& engine_;
    std::atomic<audio::Handle> channel_{0};
    std::array<std::int16_t, kFrames * 2> samples_{};
    std::array<float, kFrames * 2> floats_{};
};

// The facts of `channel` with the title shown for it; rate and channels 0
// when the channel is not there.
TrackFacts trackFactsOf(audio::Engine& engine, audio::Handle channel, std::string title);

} // namespace velmora::vis::plugins
