/*
 * Copies a channel's current samples into a 16-bit block and gathers its rate, position and
 * length. read and refresh each load the atomic handle once, so a channel set meanwhile from
 * another thread counts from the next call and one call never mixes two channels.
 */
#include "vis/plugins/ChannelSound.h"

#include <algorithm>
#include <cmath>

namespace velmora::vis::plugins {

bool ChannelSound::read(AudioBlock& block) {
    const audio::Handle channel = channel_.load();
    if (!channel || engine_.channelIsActive(channel) != audio::ActiveState::Playing) return false;
    audio::ChannelInfo info;
    if (!engine_.channelGetInfo(channel, info) || info.chans < 1 || info.chans > 2) return false;
    const int channels = int(info.chans);
    // At most 2 channels pass the check above, so this is 512 or 1024 samples and fits both
    // arrays.
    const std::uint32_t wanted = std::uint32_t(kFrames * channels);
    if (any(info.flags & audio::ChannelFlags::SampleFloat)) {
        // Cleared first so that samples the engine does not deliver are silence, not remains of
        // the previous read.
        floats_.fill(0.0f);
        const std::uint32_t got =
            engine_.channelGetData(channel, floats_.data(), wanted * sizeof(float));
        if (got == audio::kBadData) return false;
        // Clamping comes before scaling, so 1.5 becomes 32767 and does not wrap round to a
        // negative sample.
        for (std::uint32_t i = 0; i < wanted; ++i)
            samples_[i] = std::int16_t(std::lrint(std::clamp(floats_[i], -1.0f, 1.0f) * 32767.0f));
    } else {
        samples_.fill(0);
        const std::uint32_t got =
            engine_.channelGetData(channel, samples_.data(), wanted * sizeof(std::int16_t));
        if (got == audio::kBadData) return false;
    }
    // The block only points into samples_, so the next read overwrites what it shows.
    block.samples = samples_.data();
    block.frames = kFrames;
    block.channels = channels;
    block.rate = info.freq;
    return true;
}

bool ChannelSound::refresh(TrackFacts& facts) {
    const audio::Handle channel = channel_.load();
    if (!channel) return false;
    TrackFacts now = trackFactsOf(engine_, channel, facts.title);
    // A rate of 0 marks a channel without information; facts then keeps its old contents.
    if (now.rate == 0) return false;
    facts = std::move(now);
    return true;
}

TrackFacts trackFactsOf(audio::Engine& engine, audio::Handle channel, std::string title) {
    TrackFacts facts;
    facts.title = std::move(title);
    audio::ChannelInfo info;
    if (!channel || !engine.channelGetInfo(channel, info)) return facts;
    facts.rate = info.freq;
    facts.channels = int(info.chans);
    const std::uint64_t position = engine.channelGetPosition(channel);
    const std::uint64_t length = engine.channelGetLength(channel);
    // Position and length are checked separately, so one that is unknown does not discard the
    // other.
    if (position != audio::kBadPosition)
        facts.positionSeconds = engine.channelBytes2Seconds(channel, position);
    if (length != audio::kBadPosition)
        facts.lengthSeconds = engine.channelBytes2Seconds(channel, length);
    return facts;
}

} // namespace velmora::vis::plugins
