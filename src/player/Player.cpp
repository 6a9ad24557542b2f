#include "player/Player.h"

#include "audio/DecoderChain.h"
#include "playlist/Playlist.h"

namespace velmora::player {

// What the play-order rules see of the player and ask of it.
class Player::Port : public playlist::PlaybackPort {
public:
    explicit Port(Player& player) : p_(player) {}
    long long GetPositionMs() override { return p_.positionMs(); }
    long long GetLengthMs() override { return p_.lengthMs(); }
    playlist::TrackState trackState() override {
        playlist::TrackState t;
        t.channelActive = p_.channel_ != 0 &&
                          p_.engine_.channelIsActive(p_.channel_) != audio::ActiveState::Stopped;
        t.usingFallback = p_.fallback_;
        if (p_.fallback_) {
            t.fallbackPositionSec = p_.lastResort_.positionSeconds();
            t.fallbackDurationMs = p_.lastResort_.durationMs();
        }
        return t;
    }
    bool repeatMode() override { return p_.repeat_; }
    void setChannelVolume(float volume) override {
        p_.engine_.channelSetAttribute(p_.channel_, audio::Attribute::Volume, volume);
    }
    void restartChannel() override {
        p_.applyVolume();
        p_.engine_.channelSetAttribute(p_.channel_, audio::Attribute::Volume, 1.0f);
        p_.engine_.channelPlay(p_.channel_, true);
    }
    void playItem(int index) override { p_.playRow(index); }

private:
    Player& p_;
};

Player::Player(audio::Engine& engine, std::string fallbackSink, QObject* parent)
    : QObject(parent), engine_(engine), lastResort_(std::move(fallbackSink)),
      port_(std::make_unique<Port>(*this)), rng_(std::random_device{}()) {
    endTimer_.setInterval(kEndOfTrackTickMs);
    connect(&endTimer_, &QTimer::timeout, this, &Player::endOfTrackTick);
}

Player::~Player() {
    release();
}

void Player::release() {
    endTimer_.stop();
    lastResort_.clear();
    fallback_ = false;
    freeChannel();
}

void Player::freeChannel() {
    if (channel_ == 0) return;
    engine_.musicFree(channel_);
    engine_.streamFree(channel_);
    channel_ = 0;
    dspEntry_ = 0;
}

// ---- opening a row

void Player::openRow(int index) {
    const std::string path(list_->rowText(index));
    audio::ChainOptions chain;
    chain.sampleFlags = open_.sampleFlags;
    chain.moduleFlags = open_.moduleFlags;
    chain.outputFreq = open_.outputFreq;
    chain.wmaFlags = kWmaOpenFlags;
    channel_ = audio::openWithChain(engine_, path, chain).handle;
    // Freeing the tempo stream frees its decoder too.
    if (channel_ != 0) {
        channel_ = engine_.tempoCreate(channel_, audio::ChannelFlags::FxFreeSource);
        return;
    }
    // The last resort: the system's media framework plays what no decoder opens.
    if (!lastResort_.active()) lastResort_.setActive(true);
    lastResort_.renderFile(path, 3000);
    fallback_ = true;
    lastResort_.setPositionSeconds(0);
}

// What the windows show of the new channel; each item starts at its own rate.
void Player::readChannelFacts() {
    audio::ChannelInfo info;
    engine_.channelGetInfo(channel_, info);
    facts_.channels = int(info.chans);
    facts_.nativeRate = float(info.freq);
    facts_.floatData = any(info.flags & audio::ChannelFlags::SampleFloat);
    facts_.rateRange = sampleRateRange(facts_.nativeRate);
    sampleRate_ = int(roundHalfEven(facts_.nativeRate));
}

void Player::playRow(int index) {
    if (!list_ || index < 0 || index >= list_->count() || list_->rowText(index).empty()) return;
    if (outputMissing_) {
        emit playFailed(index, PlayProblem::NoOutput);
        return;
    }
    list_->CurrentSong = index;
    if (lastResort_.active()) {
        lastResort_.clear();
        fallback_ = false;
    }
    freeChannel(); // the old channel goes before the new one is opened
    openRow(index);
    facts_ = {};
    facts_.fallback = fallback_;
    if (!fallback_) {
        readChannelFacts();
        if (facts_.channels > 2) {
            freeChannel();
            endTimer_.stop();
            emit playFailed(index, PlayProblem::TooManyChannels);
            emit stateChanged(PlayState::Stopped);
            return;
        }
    }
    applySoundSettings();
    if (fallback_) {
        progressScale_ = progressForSeconds(lastResort_.durationMs());
        lastResort_.play();
    } else {
        const std::uint64_t length = engine_.channelGetLength(channel_);
        progressScale_ = progressForBytes(length == audio::kBadPosition ? 0 : std::int64_t(length));
        emit channelOpened(channel_);
        engine_.channelPlay(channel_, false);
    }
    endTimer_.start(kEndOfTrackTickMs);
    emit itemStarted(index);
    emit stateChanged(PlayState::Playing);
}

void Player::playStream(std::uint32_t stream) {
    if (lastResort_.active()) {
        lastResort_.clear();
        fallback_ = false;
    }
    endTimer_.stop(); // a stream has no end of track to move on from
    freeChannel();
    // A decoding stream plays through a tempo stream, as every row does, so
    // tempo, pitch and rate act on it; freeing the tempo stream frees it too.
    // A stream that plays by itself already is played as it is.
    channel_ = stream;
    if (const audio::Handle tempo =
            engine_.tempoCreate(stream, audio::ChannelFlags::FxFreeSource | open_.sampleFlags))
        channel_ = tempo;
    facts_ = {};
    readChannelFacts();
    applySoundSettings();
    progressScale_ = progressForBytes(0);
    emit channelOpened(channel_); // the equalizer's effects, as on every channel
    engine_.channelPlay(channel_, false);
    emit itemStarted(-1);
    emit stateChanged(PlayState::Playing);
}

// ---- transport

void Player::play() {
    if (paused()) {
        if (fallback_) {
            lastResort_.setState(audio::LastResortPlayer::State::Playing);
        } else {
            engine_.channelPlay(channel_, false);
        }
        emit stateChanged(PlayState::Playing);
        return;
    }
    if (!list_) return;
    if (outputMissing_) {
        emit playFailed(list_->itemIndex(), PlayProblem::NoOutput);
        return;
    }
    list_->CurrentSong = list_->itemIndex();
    playRow(list_->CurrentSong);
}

void Player::pauseResume() {
    if (!hasItem()) return;
    if (paused()) {
        play();
        return;
    }
    if (fallback_) {
        lastResort_.pause();
    } else {
        engine_.channelPause(channel_);
    }
    emit stateChanged(PlayState::Paused);
}

void Player::stop() {
    if (!hasItem()) return;
    engine_.channelStop(channel_);
    lastResort_.stop();
    engine_.channelSetPosition(channel_, 0);
    endTimer_.stop();
    emit stateChanged(PlayState::Stopped);
}

void Player::next() {
    if (list_) playlist::playNext(*list_, *port_);
}

void Player::previous() {
    if (list_) playlist::playPrevious(*list_, *port_);
}

void Player::toggleCdTray() {
    if (engine_.cdDoorIsOpen(0)) {
        engine_.cdDoor(0, 0);
        return;
    }
    if (list_ && list_->GetEntryExt(list_->CurrentSong) == ".cda") stop();
    engine_.cdDoor(0, 1);
}

void Player::seekTo(int barPosition) {
    // Seeking out of a fade-out gives the channel its full volume back.
    if (list_ && list_->FadingTime != 0 && lengthMs() - positionMs() < list_->FadingTime)
        engine_.channelSetAttribute(channel_, audio::Attribute::Volume, 1.0f);
    if (fallback_) {
        lastResort_.setPositionSeconds(barPosition);
    } else {
        engine_.channelSetPosition(channel_, std::uint64_t(progressScale_.toBytes(barPosition)));
    }
    // A seek may land near the end: the next tick comes at the near period.
    if (endTimer_.isActive()) endTimer_.start(kEndOfTrackTickMs);
}

void Player::endOfTrackTick() {
    if (list_) playlist::endOfTrackTick(*list_, *port_, randomPlay_, reversedPlay_, rng_);
    if (!endTimer_.isActive()) return;
    // Far from the end of a playing file (in its own time: even at twice the
    // tempo a far tick is well ahead of the fade-out) the next tick comes
    // later; the fallback player, an ended channel and the end itself keep
    // the near period.
    const bool far = !fallback_ && channel_ != 0 && list_ &&
                     engine_.channelIsActive(channel_) == audio::ActiveState::Playing &&
                     lengthMs() - positionMs() - list_->FadingTime > kFarFromEndMs;
    const int period = far ? kFarFromEndTickMs : kEndOfTrackTickMs;
    if (endTimer_.interval() != period) endTimer_.setInterval(period);
}

void Player::setOrder(bool randomPlay, bool reversedPlay) {
    randomPlay_ = randomPlay;
    reversedPlay_ = reversedPlay;
}

// ---- sound settings

void Player::applyVolume() {
    engine_.setVolume(muted_ ? 0.0f : float(volume_) / 100.0f);
}

void Player::setVolume(int percent) {
    volume_ = percent;
    applyVolume();
}

void Player::setMuted(bool muted) {
    muted_ = muted;
    applyVolume();
}

void Player::setBalance(int percent) {
    balance_ = percent;
    if (fallback_) {
        // The fallback player's balance runs from -10000 to 10000.
        lastResort_.setBalance(percent * 100);
    } else {
        engine_.channelSetAttribute(channel_, audio::Attribute::Pan, float(percent) / 100.0f);
    }
}

void Player::setTempo(int percent) {
    tempo_ = percent;
    if (channel_ != 0)
        engine_.channelSetAttribute(channel_, audio::Attribute::Tempo, float(percent));
}

void Player::setPitch(int semitones) {
    pitch_ = semitones;
    if (channel_ != 0)
        engine_.channelSetAttribute(channel_, audio::Attribute::TempoPitch, float(semitones));
}

void Player::setSampleRate(int hz) {
    if (channel_ == 0 || hz <= 0) return;
    sampleRate_ = hz;
    engine_.channelSetAttribute(channel_, audio::Attribute::TempoFreq, float(hz));
}

void Player::applySoundSettings() {
    applyVolume();
    setBalance(balance_);
    setPitch(pitch_);
    setTempo(tempo_);
    setSampleRate(sampleRate_);
    attachDsp();
}

void Player::setDspPlugin(std::uint32_t plugin) {
    dspPlugin_ = plugin;
    attachDsp();
}

void Player::attachDsp() {
    // A freed plug-in's entry would only pass the sound through; removing it
    // keeps one entry on the channel however often the plug-in changes.
    if (dspEntry_ != 0) engine_.channelRemoveFX(channel_, dspEntry_);
    dspEntry_ = 0;
    if (dspPlugin_ != 0 && channel_ != 0 && !fallback_)
        dspEntry_ = engine_.channelSetDSP(dspHost_, dspPlugin_, channel_, 0);
}

// ---- what plays

bool Player::paused() {
    if (fallback_) return lastResort_.state() == audio::LastResortPlayer::State::Paused;
    return channel_ != 0 && engine_.channelIsActive(channel_) == audio::ActiveState::Paused;
}

PlayState Player::state() {
    if (fallback_) {
        switch (lastResort_.state()) {
        case audio::LastResortPlayer::State::Playing:
            return PlayState::Playing;
        case audio::LastResortPlayer::State::Paused:
            return PlayState::Paused;
        case audio::LastResortPlayer::State::Stopped:
            return PlayState::Stopped;
        }
    }
    if (channel_ == 0) return PlayState::Stopped;
    switch (engine_.channelIsActive(channel_)) {
    case audio::ActiveState::Stopped:
        return PlayState::Stopped;
    case audio::ActiveState::Paused:
        return PlayState::Paused;
    default:
        return PlayState::Playing;
    }
}

double Player::positionSeconds() {
    if (fallback_) return lastResort_.positionSeconds();
    const std::uint64_t pos = engine_.channelGetPosition(channel_);
    return pos == audio::kBadPosition ? 0.0 : engine_.channelBytes2Seconds(channel_, pos);
}

double Player::totalSeconds() {
    if (fallback_) return double(roundHalfEven(double(lastResort_.durationMs()) * 0.001));
    const std::uint64_t length = engine_.channelGetLength(channel_);
    if (length == audio::kBadPosition || length == 0) return 0.0;
    return engine_.channelBytes2Seconds(channel_, length - 1);
}

namespace {
// A byte count of a channel in whole milliseconds; 0 for none.
long long millis(audio::Engine& engine, std::uint32_t channel, std::uint64_t bytes) {
    if (channel == 0 || bytes == audio::kBadPosition) return 0;
    const long long ms = roundHalfEven(engine.channelBytes2Seconds(channel, bytes) * 1000.0);
    return ms < 0 ? 0 : ms;
}
} // namespace

long long Player::positionMs() {
    return millis(engine_, channel_, engine_.channelGetPosition(channel_));
}

long long Player::lengthMs() {
    return millis(engine_, channel_, engine_.channelGetLength(channel_));
}

} // namespace velmora::player
