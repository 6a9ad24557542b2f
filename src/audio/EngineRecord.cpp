// Recording channels: an SDL capture device whose blocks go through the
// channel's effects to its encoders and the caller's procedure.

#include "audio/Channel.h"
#include "audio/Engine.h"
#include "audio/record/RecordSource.h"
#include "audio/record/Recorder.h"

#include <algorithm>
#include <cmath>

namespace audio {

// Takes one captured block through gain, effects, the record source and the encoders, changing the
// frames in place. The channel's mutex is released before the caller's procedure runs, so that
// procedure can use calls that lock this channel. Without a procedure the result is true.
bool Engine::feedRecording(Channel& channel, float* frames, std::size_t count,
                           const RecordProc& proc) {
    // Read once, so a change by recordSetInput takes effect between blocks and never inside one.
    const float gain = channel.recordGain.load();
    const void* data = frames;
    std::size_t bytes = 0;
    {
        std::lock_guard lock(channel.mutex);
        const SourceFormat f = channel.recordSource->format();
        const std::size_t samples = count * f.channels;
        if (gain != 1.0f)
            for (std::size_t i = 0; i < samples; ++i)
                frames[i] *= gain;
        channel.effects.process(frames, count, f.channels, f.rate);
        channel.recordSource->push(frames, count);
        // Float recordings pass on the processed frames themselves; others get a 16-bit copy, so
        // encoders and procedure see the same format.
        if (any(channel.flags & ChannelFlags::SampleFloat)) {
            bytes = samples * sizeof(float);
        } else {
            // Sized once for the device's block; later blocks are no larger.
            if (channel.recordBytes.size() < samples * 2) channel.recordBytes.resize(samples * 2);
            auto* out = reinterpret_cast<std::int16_t*>(channel.recordBytes.data());
            // Effects can push samples past full scale, and clamping first keeps them within 16
            // bits: 1.0 and anything above become 32767, -1.0 becomes -32767.
            for (std::size_t i = 0; i < samples; ++i)
                out[i] = std::int16_t(std::lrintf(std::clamp(frames[i], -1.0f, 1.0f) * 32767.0f));
            data = channel.recordBytes.data();
            bytes = samples * 2;
        }
        for (const auto& entry : channel.encoders) {
            std::lock_guard encoderLock(entry->mutex);
            // A failed write ends this encoder only; later blocks skip it while the others go on.
            if (entry->encoder && !entry->ended && !entry->encoder->write(data, bytes))
                entry->ended = true;
        }
    }
    return proc ? proc(data, std::uint32_t(bytes)) : true;
}

Handle Engine::recordStart(std::uint32_t freq, std::uint32_t chans, ChannelFlags flags,
                           RecordProc proc) {
    // Stays empty, with input -1, when no input is selected; the recorder is then opened without a
    // device name.
    std::string device;
    float gain = 1.0f;
    int input = -1;
    {
        // The selection is copied under the lock, which is released before the device is opened.
        std::lock_guard setup(setupMutex_);
        if (!recordSubsystem_) return fail(ErrorCode::Init), 0;
        if (selectedInput_ >= 0 && std::size_t(selectedInput_) < inputs_.size()) {
            device = inputs_[std::size_t(selectedInput_)];
            gain = inputVolumes_[std::size_t(selectedInput_)];
            input = selectedInput_;
        }
    }
    if (freq == 0) freq = 44100;
    if (chans == 0) chans = 2;
    if (freq < 1000 || freq > 384000) return fail(ErrorCode::Freq), 0;
    if (chans > 8) return fail(ErrorCode::Format), 0;
    auto channel = std::make_shared<Channel>();
    auto source = std::make_unique<RecordSource>(freq, chans, std::size_t(freq) * 2);
    // This plain pointer stays valid because the channel owns the source it points to.
    channel->recordSource = source.get();
    channel->source = std::move(source);
    channel->flags = flags & (ChannelFlags::SampleFloat | ChannelFlags::RecordPause);
    channel->ctype = ChannelType::Record;
    channel->decoderName = "record";
    channel->recordInput = input;
    channel->recordGain.store(gain);
    // The channel owns the recorder, which holds the callback. A shared pointer captured there
    // would form a cycle and keep the channel alive for good.
    Channel* raw = channel.get();
    std::string why;
    auto recorder = Recorder::open(
        device, freq, chans,
        [raw, proc = std::move(proc)](float* frames, std::size_t count) {
            return feedRecording(*raw, frames, count, proc);
        },
        why);
    if (!recorder) return fail(ErrorCode::Device), 0;
    channel->recorder = std::move(recorder);
    const Handle handle = add(channel);
    // Capture starts only once the recorder is stored and the channel has its handle.
    if (!any(flags & ChannelFlags::RecordPause)) channel->recorder->setState(ActiveState::Playing);
    ok();
    return handle;
}

} // namespace audio
