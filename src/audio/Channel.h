#pragma once
// One handle of the engine: a decoding channel, a playing stream, a music or
// a tempo stream. Internal to the engine.
//
// Locking: `mutex` guards everything below it that is not atomic: the source,
// the producer state (resampler, staging, position marks), the attributes of
// the tempo stream and the effect chain. The engine's update thread holds it
// while it fills the ring; a caller's thread holds it for seeking, reading a
// decoding channel, play/stop and attribute changes. Lock order: the engine's
// table mutex before any channel mutex (and it is never held while taking
// one for long); a tempo stream's mutex before its source channel's mutex.
// The device callback takes none of them (it sees only `playback`).

#include "audio/EngineTypes.h"
#include "audio/Source.h"
#include "audio/effects/EffectChain.h"
#include "audio/encode/Encoder.h"
#include "audio/output/Playback.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct SwrContext;

namespace audio {

class Recorder;
class RecordSource;
namespace net {
class NetStream;
}

// An encoder started on a channel. `mutex` guards `encoder` (taken after
// the channel's mutex when both are held); the engine's encoder table and
// the channel both hold the entry.
struct EncoderEntry {
    Handle handle = 0;
    bool autoFree = false;
    std::mutex mutex;
    std::unique_ptr<encode::Encoder> encoder; // null once stopped
    bool ended = false;                       // a write failed: no more feeding
};

struct Channel {
    Handle handle = 0;
    bool isMusic = false;
    ChannelFlags flags = ChannelFlags::None;
    ChannelType ctype = ChannelType::Stream;
    std::string decoderName; // which step of the decoder chain opened it

    std::mutex mutex;
    std::unique_ptr<Source> source; // under mutex
    // A tempo stream's source channel, freed with it when `freeSource`.
    std::shared_ptr<Channel> sourceChannel;
    bool freeSource = false;
    // Set on the source channel while a tempo stream reads it.
    bool wrapped = false;

    // Effects and DSP in priority order (highest first), run on the sound
    // before it enters the ring (or is handed out by a decoding channel).
    effects::EffectChain effects; // under mutex

    // Encoders fed with the channel's data after its effects (under mutex):
    // by channelGetData for a decoding channel, by the capture thread for a
    // recording channel.
    std::vector<std::shared_ptr<EncoderEntry>> encoders;

    // A recording channel's capture device (set before the handle exists,
    // closed by release() without the mutex held) and the source that keeps
    // its latest frames for channelGetData and levels.
    std::unique_ptr<Recorder> recorder;
    RecordSource* recordSource = nullptr;  // == source.get() for a recording
    std::vector<std::uint8_t> recordBytes; // the capture thread's converted block
    int recordInput = -1;                  // the input recorded (-1 = the default)
    std::atomic<float> recordGain{1.0f};   // that input's volume, followed while recording

    // Playing channels only (null for decoding channels).
    std::unique_ptr<Playback> playback;
    int slot = -1; // Mixer slot
    // Producer state (under mutex): float frames at the output rate waiting
    // for room in the ring, the resampler, and marks that map ring frames to
    // source frames for positions.
    std::vector<float> staged;
    std::size_t stagedOffset = 0; // frames of `staged` already written
    SwrContext* resampler = nullptr;
    std::uint32_t resamplerInRate = 0;
    struct Mark {
        std::uint64_t ringFrame;   // ring index after a produced block
        std::uint64_t sourceFrame; // source position after that block
    };
    std::uint64_t produced = 0;    // ring frames produced (written + staged)
    bool sourceEnded = false;      // the source gave its last frame
    Mark base{0, 0};               // position at the last flush
    std::deque<Mark> marks;        // ascending
    std::vector<float> scratch;    // decode block
    std::vector<float> stereo;     // decode block as stereo
    std::vector<float> readBuffer; // channelGetData's block in the channel's format
    std::vector<float> dataStereo; // channelGetData: ring frames of a channel not in stereo
    std::vector<float> dataMono;   // channelGetData: the FFT's input

    ~Channel();

    SourceFormat format() const { return source ? source->format() : SourceFormat{}; }
    std::uint32_t bytesPerFrame() const {
        const SourceFormat f = format();
        return f.channels * (any(flags & ChannelFlags::SampleFloat) ? 4u : 2u);
    }
};

} // namespace audio
