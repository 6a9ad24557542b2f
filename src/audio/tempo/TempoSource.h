#pragma once
// The tempo stream: SoundTouch over another channel's decoder. Tempo in
// percent, pitch in semitones and playback rate in Hz may change at any time
// (SoundTouch takes new settings between blocks, so no click). Positions and
// lengths are those of the source channel: positionFrames() is the source
// frame that the next frame read from here stands for.
//
// With tempo 0 %, pitch 0 and the source's own rate the decoder's samples
// pass through untouched (bit-exact, no SoundTouch work, no latency).
// Leaving that state starts SoundTouch on the next source frame; coming back
// to it first drains what SoundTouch still holds (flushed at the settings the
// buffered input was put with), then passes the source on from the frame
// after the last one SoundTouch took, so no frame is lost or repeated and
// the source is never seeked for the hand-over.
//
// A source that is waiting() for data (a network stream whose download is
// behind) is not at its end: the tempo stream gives what it has, says it is
// waiting() too, and goes on from the same place once the data is there.
//
// Threads: used under the tempo channel's mutex; it takes the source
// channel's mutex for each read (lock order tempo -> source).

#include "audio/Source.h"

#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace audio {

struct Channel;

class TempoSource : public Source {
public:
    explicit TempoSource(std::shared_ptr<Channel> source);
    ~TempoSource() override;

    SourceFormat format() const override;
    std::size_t read(float* out, std::size_t frames) override;
    std::optional<std::uint64_t> lengthFrames() const override;
    bool seek(std::uint64_t frame) override;
    std::uint64_t positionFrames() const override;
    bool waiting() const override { return waiting_; }
    std::optional<std::string> tag(TagType type) const override;

    void setTempo(float percent);
    void setPitch(float semitones);
    void setFreq(float hz); // 0 = the source's own rate
    float tempo() const { return tempo_; }
    float pitch() const { return pitch_; }
    float freq() const;

private:
    bool neutral() const;
    void apply();
    std::size_t readSource(float* out, std::size_t frames);
    std::size_t passThrough(float* out, std::size_t frames);
    std::size_t readTouch(float* out, std::size_t frames);
    std::uint64_t sourcePosition() const;
    double latencyFrames() const;

    std::shared_ptr<Channel> source_;
    std::unique_ptr<soundtouch::SoundTouch> touch_;
    SourceFormat format_;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float freq_ = 0.0f;
    // Input frames per output frame at the settings SoundTouch last took.
    double touchSpeed_ = 1.0;
    bool settingsChanged_ = true; // not yet handed to SoundTouch
    bool sourceEnded_ = false;
    bool flushed_ = false;
    bool usingTouch_ = false;
    bool draining_ = false; // neutral again; SoundTouch's last output goes first
    bool waiting_ = false;  // the last read stopped short for the source's data
    std::vector<float> block_;
};

} // namespace audio
