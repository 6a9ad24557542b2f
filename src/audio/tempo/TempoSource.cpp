#include "audio/tempo/TempoSource.h"

#include "audio/Channel.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace audio {
namespace {
constexpr std::size_t kBlock = 2048;
}

TempoSource::TempoSource(std::shared_ptr<Channel> source)
    : source_(std::move(source)), touch_(std::make_unique<soundtouch::SoundTouch>()) {
    std::lock_guard lock(source_->mutex);
    format_ = source_->source->format();
    touch_->setSampleRate(format_.rate);
    touch_->setChannels(format_.channels);
    touch_->setSetting(SETTING_USE_QUICKSEEK, 1);
}

TempoSource::~TempoSource() = default;

SourceFormat TempoSource::format() const {
    return format_;
}

float TempoSource::freq() const {
    return freq_ > 0.0f ? freq_ : float(format_.rate);
}

bool TempoSource::neutral() const {
    return tempo_ == 0.0f && pitch_ == 0.0f && (freq_ <= 0.0f || freq_ == float(format_.rate));
}

void TempoSource::apply() {
    const float tempo = std::clamp(tempo_, -95.0f, 5000.0f);
    touch_->setTempoChange(tempo);
    touch_->setPitchSemiTones(std::clamp(pitch_, -60.0f, 60.0f));
    touch_->setRate(double(freq()) / double(format_.rate));
    touchSpeed_ = (1.0 + double(tempo) / 100.0) * (double(freq()) / double(format_.rate));
    settingsChanged_ = false;
}

// New settings reach SoundTouch on the next read, between blocks. While
// SoundTouch drains after a return to neutral it keeps the settings its
// buffered input was put with, so that input comes out at the right length.
void TempoSource::setTempo(float percent) {
    tempo_ = percent;
    settingsChanged_ = true;
}
void TempoSource::setPitch(float semitones) {
    pitch_ = semitones;
    settingsChanged_ = true;
}
void TempoSource::setFreq(float hz) {
    freq_ = hz;
    settingsChanged_ = true;
}

std::size_t TempoSource::readSource(float* out, std::size_t frames) {
    std::lock_guard lock(source_->mutex);
    const std::size_t got = source_->source->read(out, frames);
    if (got > 0) source_->effects.process(out, got, format_.channels, format_.rate);
    // Nothing now from a source that waits for data is a pause, not the end.
    waiting_ = got == 0 && source_->source->waiting();
    return got;
}

std::uint64_t TempoSource::sourcePosition() const {
    std::lock_guard lock(source_->mutex);
    return source_->source->positionFrames();
}

double TempoSource::latencyFrames() const {
    if (!usingTouch_) return 0.0;
    // Input not yet processed, plus output not yet taken expressed in input
    // frames (the output runs at tempo x rate of the input).
    return double(touch_->numUnprocessedSamples()) + double(touch_->numSamples()) * touchSpeed_;
}

std::size_t TempoSource::passThrough(float* out, std::size_t frames) {
    if (sourceEnded_) return 0;
    const std::size_t got = readSource(out, frames);
    if (got == 0 && !waiting_) sourceEnded_ = true;
    return got;
}

std::size_t TempoSource::read(float* out, std::size_t frames) {
    waiting_ = false;
    if (!usingTouch_) {
        if (neutral()) return passThrough(out, frames);
        // SoundTouch starts on the frame after the last one passed through.
        touch_->clear();
        apply();
        usingTouch_ = true;
        flushed_ = false;
        draining_ = false;
    } else if (neutral() || draining_) {
        // A drain, once begun, runs to its end even if the settings leave
        // neutral meanwhile; SoundTouch then starts afresh with them.
        if (!draining_) {
            // Push out what SoundTouch holds, at the length its input was
            // put for; the source stays where SoundTouch stopped taking it.
            draining_ = true;
            if (!flushed_) touch_->flush();
            flushed_ = true;
        }
    } else if (settingsChanged_) {
        apply();
    }
    return readTouch(out, frames);
}

std::size_t TempoSource::readTouch(float* out, std::size_t frames) {
    block_.resize(kBlock * format_.channels);
    for (int guard = 0; guard < 1024; ++guard) {
        const unsigned made = touch_->receiveSamples(out, unsigned(frames));
        if (made > 0) return made;
        if (draining_) {
            // Drained: hand over to the plain path (or to a fresh start of
            // SoundTouch when the settings have left neutral again).
            touch_->clear();
            usingTouch_ = false;
            draining_ = false;
            flushed_ = false;
            return read(out, frames);
        }
        if (sourceEnded_) {
            if (flushed_) return 0;
            touch_->flush();
            flushed_ = true;
            continue;
        }
        const std::size_t got = readSource(block_.data(), kBlock);
        if (got == 0 && waiting_) return 0; // SoundTouch needs input that has not come yet
        if (got == 0) {
            sourceEnded_ = true;
            continue;
        }
        touch_->putSamples(block_.data(), unsigned(got));
    }
    return 0;
}

std::optional<std::uint64_t> TempoSource::lengthFrames() const {
    std::lock_guard lock(source_->mutex);
    return source_->source->lengthFrames();
}

bool TempoSource::seek(std::uint64_t frame) {
    bool done = false;
    {
        std::lock_guard lock(source_->mutex);
        done = source_->source->seek(frame);
    }
    touch_->clear();
    sourceEnded_ = false;
    flushed_ = false;
    usingTouch_ = false;
    draining_ = false;
    return done;
}

std::uint64_t TempoSource::positionFrames() const {
    const std::uint64_t at = sourcePosition();
    const double latency = latencyFrames();
    if (flushed_ && touch_->numSamples() == 0) return at;
    const double pos = double(at) - latency;
    return pos <= 0.0 ? 0 : std::uint64_t(std::llround(pos));
}

std::optional<std::string> TempoSource::tag(TagType type) const {
    std::lock_guard lock(source_->mutex);
    return source_->source->tag(type);
}

} // namespace audio
