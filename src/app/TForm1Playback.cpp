// The main window's playback: playing an entry through the decoder chain and
// the tempo stream, the sound controls, the transport buttons, the position
// timer with the time display, and seeking with the progress bar.

#include "app/TForm1.h"

#include "audio/DecoderChain.h"
#include "equalizer/ui/TEq.h"
#include "playlist/PlayOrder.h"
#include "playlist/ui/PlaylistListBox.h"
#include "playlist/ui/TPlaylist.h"
#include "ui/Messages.h"
#include "vis/ui/TVisualizer.h"

#include <algorithm>
#include <cmath>

using namespace velmora;

// What the playlist's end-of-track timer sees of the player and asks of it.
class TForm1::Port : public playlist::PlaybackPort {
public:
    explicit Port(TForm1& form) : f_(form) {}

    long long GetPositionMs() override {
        return millis(f_.engine_.channelGetPosition(f_.currentChannel));
    }
    long long GetLengthMs() override {
        return millis(f_.engine_.channelGetLength(f_.currentChannel));
    }

    // Anything but ACTIVE_STOPPED counts as active, so a paused channel does not look ended. The
    // fallback's position and duration are filled in only while it is in use; otherwise they keep
    // their defaults.
    playlist::TrackState trackState() override {
        playlist::TrackState t;
        t.channelActive = f_.currentChannel != 0 &&
                          f_.engine_.channelIsActive(f_.currentChannel) != audio::ACTIVE_STOPPED;
        t.usingFallback = f_.usingDirectShow;
        if (f_.usingDirectShow) {
            t.fallbackPositionSec = f_.lastResort_.positionSeconds();
            t.fallbackDurationMs = f_.lastResort_.durationMs();
        }
        return t;
    }
    bool repeatMode() override { return f_.repeatMode; }
    void setChannelVolume(float volume) override {
        f_.engine_.channelSetAttribute(f_.currentChannel, audio::ATTRIB_VOL, volume);
    }
    void restartChannel() override {
        f_.engine_.setVolume(float(f_.tbVolume->value()) / 100.0f);
        // setChannelVolume may have lowered the channel's own volume, which is separate from the
        // engine volume set above, so it goes back to full before the replay.
        f_.engine_.channelSetAttribute(f_.currentChannel, audio::ATTRIB_VOL, 1.0f);
        f_.engine_.channelPlay(f_.currentChannel, true);
        f_.wakeMotion();
    }
    void playItem(int index) override { f_.playItem(index); }

private:
    // A byte count of the playing channel in whole milliseconds; 0 for none.
    long long millis(std::uint64_t bytes) {
        if (f_.currentChannel == 0 || bytes == audio::kBadPosition) return 0;
        const double seconds = f_.engine_.channelBytes2Seconds(f_.currentChannel, bytes);
        const long long ms = player::roundHalfEven(seconds * 1000.0);
        // A negative conversion result becomes 0, so callers can subtract position from length
        // without meeting a negative time.
        return ms < 0 ? 0 : ms;
    }

    // The form's state is read afresh on each call, so the port follows every change of channel;
    // the form has to outlive it.
    TForm1& f_;
};

std::unique_ptr<playlist::PlaybackPort> TForm1::makePlaybackPort() {
    return std::make_unique<Port>(*this);
}

void TForm1::connectPlaylist() {
    TPlaylist* pl = instances_.playlist;
    if (!pl) return;
    // The playlist gets a plain pointer, so port_ has to exist by now and stay alive for as long
    // as the playlist uses it.
    pl->setPlaybackPort(port_.get());
    pl->setEngine(engine_); // module names and the CPU meter
}

// ---- the sound controls

void TForm1::tbVolumeChange() {
    engine_.setVolume(float(tbVolume->value()) / 100.0f);
    lblInfo->setText(QString("Volume: %1%").arg(tbVolume->value()));
}

// One bar position serves two scales: 25 becomes 2500 for the fallback player and 0.25 for the
// engine channel.
void TForm1::tbBalanceChange() {
    const int position = tbBalance->value();
    if (usingDirectShow) {
        // The fallback player's balance runs from -10000 to 10000.
        lastResort_.setBalance(position * 100);
    } else {
        engine_.channelSetAttribute(currentChannel, audio::ATTRIB_PAN, float(position) / 100.0f);
    }
    // A position of 7 is applied first and then replaced by 0. The test for 0 lets the second run
    // through to the label; without it the centre would never be shown as "Balance: 0%".
    if (position >= -10 && position <= 10 && position != 0) {
        tbBalance->setValue(0); // snap to the centre; this handler runs again for 0
        return;
    }
    lblInfo->setText(QString("Balance: %1%").arg(tbBalance->value()));
}

// The sign is flipped, so a bar value of -20 means a tempo of +20. With no channel only the label
// changes; applySoundSettings brings the value to the next channel.
void TForm1::TbTempoChange() {
    const int tempo = -TbTempo->value(); // the bar's minimum is at the top
    lblInfo->setText(QString("Tempo = %1%").arg(tempo));
    if (currentChannel != 0)
        engine_.channelSetAttribute(currentChannel, audio::ATTRIB_TEMPO, float(tempo));
}

void TForm1::tbPitchChange() {
    const int pitch = -tbPitch->value();
    // The pitch moves in semitones, not in per cent.
    lblInfo->setText(
        QString("Pitch = %1 %2").arg(pitch).arg(std::abs(pitch) == 1 ? "semitone" : "semitones"));
    if (currentChannel != 0)
        engine_.channelSetAttribute(currentChannel, audio::ATTRIB_TEMPO_PITCH, float(pitch));
}

void TForm1::tbSamplerateChange() {
    if (currentChannel == 0) return;
    engine_.channelSetAttribute(currentChannel, audio::ATTRIB_TEMPO_FREQ,
                                float(tbSamplerate->value()));
    lblInfo->setText(QString("Samplerate = %1Hz").arg(tbSamplerate->value()));
}

void TForm1::btnMuteClick() {
    btnUnmute->show();
    btnMute->hide();
    engine_.setVolume(0.0f);
    // The disabled bar also serves as the mute state: applySoundSettings reads it and keeps a
    // newly opened entry silent. Its value stays untouched, so btnUnmuteClick can return to it.
    tbVolume->setEnabled(false);
}

void TForm1::btnUnmuteClick() {
    btnMute->show();
    btnUnmute->hide();
    engine_.setVolume(float(tbVolume->value()) / 100.0f);
    tbVolume->setEnabled(true);
}

// Attributes and effects belong to a channel and go when it is freed, so playItem calls this after
// every opening to carry the current bar positions over to the new one.
void TForm1::applySoundSettings() {
    engine_.setVolume(tbVolume->isEnabled() ? float(tbVolume->value()) / 100.0f : 0.0f);
    engine_.channelSetAttribute(currentChannel, audio::ATTRIB_PAN,
                                float(tbBalance->value()) / 100.0f);
    if (instances_.eq) {
        instances_.eq->ApplyEffects();
        instances_.eq->SetDSP_Auto();
    }
    if (!usingDirectShow) setLevelTimer(true);
    // Both bars apply to the new channel; the label ends with the tempo text.
    tbPitchChange();
    TbTempoChange();
}

void TForm1::setLevelTimer(bool on) {
    if (instances_.eq) instances_.eq->setLevelTimer(on);
}

// ---- playing an entry

void TForm1::freeCurrentChannel() {
    // The handle may be a module or a stream and its kind is not recorded, so both ways of freeing
    // are tried. Setting it to 0 afterwards is what tells the other methods that there is no
    // channel.
    if (currentChannel == 0) return;
    engine_.musicFree(currentChannel);
    engine_.streamFree(currentChannel);
    currentChannel = 0;
}

// Ends in one of two states that playItem relies on: a non-zero currentChannel from the decoder
// chain, or currentChannel at 0 with usingDirectShow set and the fallback player holding the file.
void TForm1::openStream(int index) {
    const std::string path(instances_.playlist->playlist().rowText(index));
    audio::ChainOptions chain;
    chain.sampleFlags = floatFlag;
    chain.moduleFlags = surroundFlags | modPlayFlags | rampFlags;
    chain.outputFreq = outputFreq;
    chain.wmaFlags = 0x214101u;
    currentChannel = audio::openWithChain(engine_, path, chain).handle;
    if (currentChannel != 0) return;
    // The last resort: the system's media framework plays what no decoder opens.
    if (!lastResort_.active()) lastResort_.setActive(true);
    lastResort_.renderFile(path, 3000);
    usingDirectShow = true;
    lastResort_.setPositionSeconds(0);
}

// Bar units differ by player: whole seconds for the fallback, scaled bytes for a channel.
// progressScale_ keeps the byte conversion for the position timer and for seeking, so it must be
// set again for each entry, once the entry is open.
void TForm1::setProgressRange() {
    if (usingDirectShow) {
        progressScale_ = player::progressForSeconds(lastResort_.durationMs());
    } else {
        const std::uint64_t length = engine_.channelGetLength(currentChannel);
        progressScale_ =
            player::progressForBytes(length == audio::kBadPosition ? 0 : std::int64_t(length));
    }
    progressBar->setRange(0, progressScale_.maximum);
    progressBar->setValue(0);
    progressBar->setEnabled(true);
}

// Runs in a fixed order: release the old player, open the entry, wrap it in a tempo stream, apply
// the sound settings, set up the bars, and only then start playback. The title is taken from
// CurrentSong rather than index, so callers set CurrentSong first.
void TForm1::playItem(int index) {
    // Without a sound output nothing plays; the user hears why each time.
    if (outputMissing) {
        ui::showMessage(QMessageBox::Information, "Initiallization failed", this);
        return;
    }
    TPlaylist* pl = instances_.playlist;
    if (index < 0 || !pl) return;
    if (pl->playlist().rowText(index).empty()) return;
    PositionTimer.start();
    if (instances_.eq) instances_.eq->resetLevelMeters();
    if (lastResort_.active()) {
        lastResort_.clear();
        // openStream sets this flag but does not clear it. Left true, it would send the position,
        // the time and seeking to the fallback player while a channel plays.
        usingDirectShow = false;
    }
    freeCurrentChannel(); // the old channel goes before the new one is opened
    openStream(index);
    // Freeing the tempo stream frees its decoder too.
    if (currentChannel != 0)
        currentChannel = engine_.tempoCreate(currentChannel, audio::FX_FREESOURCE);
    applySoundSettings();

    if (!usingDirectShow) {
        audio::ChannelInfo info;
        engine_.channelGetInfo(currentChannel, info);
        nativeRate = float(info.freq);
        // Remembered for drawVisual, which has to know whether the channel delivers float or
        // 16-bit samples.
        channelFloat_ = (info.flags & audio::SAMPLE_FLOAT) != 0;
        // Refused before channelPlay, so nothing of the entry is heard; with currentChannel back
        // at 0 the position timer finds nothing playing.
        if (info.chans > 2) {
            freeCurrentChannel();
            ui::showMessage(QMessageBox::NoIcon, "Only stereo or mono sources are supported", this);
            return;
        }
        lblChannelInfo->setText(info.chans == 1 ? "Mono @ " : "Stereo @ ");
        const player::SampleRateRange range = player::sampleRateRange(nativeRate);
        {
            // The steps below pass through values that are not real rates. With signals blocked
            // none of them reaches the channel; tbSamplerateChange is then called once with the
            // final value.
            const QSignalBlocker quiet(tbSamplerate);
            tbSamplerate->setRange(0, 1); // never inverted while it changes
            tbSamplerate->setMaximum(range.maximum);
            tbSamplerate->setMinimum(range.minimum);
            tbSamplerate->setTickInterval(range.tick);
            tbSamplerate->setValue(int(player::roundHalfEven(nativeRate)));
        }
        tbSamplerateChange();
        lblChannelInfo->setText(lblChannelInfo->text() + QString::number(tbSamplerate->value()) +
                                "Hz");
    } else {
        // The fallback player gives no channel facts: the label stays empty and
        // the sample-rate bar as it was.
        lblChannelInfo->clear();
    }
    setProgressRange();
    if (usingDirectShow) {
        lastResort_.play();
    } else {
        engine_.channelPlay(currentChannel, false);
    }
    lblTime->show();
    if (instances_.visualizer) instances_.visualizer->StartPlugin();
    // Switched on only after playback has been started, because until then trackState() reports
    // the new channel as not active.
    pl->setEndOfTrackTimerActive(true);
    pl->lbPlaylist->viewport()->update();
    // The title shows the entry's artist and title even when its row has
    // never been drawn (a hidden playlist).
    pl->resolveEntryInfo(pl->playlist().CurrentSong);
    // Has to follow resolveEntryInfo, since the title text is built from the artist and title
    // stored for the entry.
    showTime("init");
    btnRec->setEnabled(recordPanel->isEnabled() && cbInputs->isEnabled());
    wakeMotion();
}

// ---- transport

bool TForm1::channelPaused() {
    if (usingDirectShow) return lastResort_.state() == audio::LastResortPlayer::State::Paused;
    return currentChannel != 0 && engine_.channelIsActive(currentChannel) == audio::ACTIVE_PAUSED;
}

// Resumes when paused; otherwise starts the selected row from its beginning, even if something is
// already playing.
void TForm1::btnPlayClick() {
    if (channelPaused()) {
        if (usingDirectShow) {
            lastResort_.setState(audio::LastResortPlayer::State::Playing);
        } else {
            engine_.channelPlay(currentChannel, false);
        }
        // The blinking in PositionTimerTimer may have left the label hidden at the moment of
        // resuming.
        lblTime->show();
        setLevelTimer(!usingDirectShow);
        wakeMotion();
        return;
    }
    TPlaylist* pl = instances_.playlist;
    if (!pl) return;
    pl->playlist().CurrentSong = pl->playlist().itemIndex();
    playItem(pl->playlist().CurrentSong);
}

void TForm1::pauseResume() {
    if (currentChannel == 0 && !usingDirectShow) return;
    if (channelPaused()) {
        btnPlayClick();
        return;
    }
    setLevelTimer(false);
    if (usingDirectShow) {
        lastResort_.pause();
    } else {
        engine_.channelPause(currentChannel);
    }
}

// The channel is stopped but not freed: currentChannel keeps its handle until playItem releases
// it. The title is reset even when nothing was playing.
void TForm1::stopPlayback() {
    if (currentChannel != 0 || usingDirectShow) {
        engine_.channelStop(currentChannel);
        lastResort_.stop();
        progressBar->setEnabled(false);
        engine_.channelSetPosition(currentChannel, 0);
        lblTime->show();
        // Otherwise the timer could take the stopped channel for the end of the track and move on
        // to another entry.
        if (instances_.playlist) instances_.playlist->setEndOfTrackTimerActive(false);
        setLevelTimer(false);
        if (instances_.eq) instances_.eq->resetLevelMeters();
        lblTime->setText("00:00:00");
        lblTotal->setText("of 00:00:00");
    }
    lblTitle->setText(kIdleTitle);
    lblTitle->adjustSize();
    wakeMotion(); // the visual turns to its background
}

void TForm1::playNext() {
    if (instances_.playlist) playlist::playNext(instances_.playlist->playlist(), *port_);
}

void TForm1::playPrevious() {
    if (instances_.playlist) playlist::playPrevious(instances_.playlist->playlist(), *port_);
}

void TForm1::btnOpenClick() {
    if (engine_.cdDoorIsOpen(0)) {
        engine_.cdDoor(0, 0);
        return;
    }
    TPlaylist* pl = instances_.playlist;
    // A playing CD track is stopped before the door opens; entries of other kinds play on.
    if (pl && pl->playlist().GetEntryExt(pl->playlist().CurrentSong) == ".cda") stopPlayback();
    engine_.cdDoor(0, 1);
}

// ---- position and time

double TForm1::positionSeconds() {
    if (usingDirectShow) return lastResort_.positionSeconds();
    const std::uint64_t pos = engine_.channelGetPosition(currentChannel);
    return pos == audio::kBadPosition ? 0.0 : engine_.channelBytes2Seconds(currentChannel, pos);
}

double TForm1::totalSeconds() {
    if (usingDirectShow)
        return double(player::roundHalfEven(double(lastResort_.durationMs()) * 0.001));
    const std::uint64_t length = engine_.channelGetLength(currentChannel);
    // The test for 0 matters because length is unsigned: length - 1 below would wrap to a huge
    // byte count.
    if (length == audio::kBadPosition || length == 0) return 0.0;
    return engine_.channelBytes2Seconds(currentChannel, length - 1);
}

// "init" fills the title and the total time for a new entry and takes the position as 0; any other
// kind updates only the running time. Without a playlist the artist and title are empty.
void TForm1::showTime(const QString& kind) {
    const bool active =
        currentChannel != 0 && engine_.channelIsActive(currentChannel) != audio::ACTIVE_STOPPED;
    if (!active && !usingDirectShow) return;
    const bool init = kind == "init";
    TPlaylist* pl = instances_.playlist;
    const int song = pl ? pl->playlist().CurrentSong : -1;
    const player::TimeTexts texts =
        player::showTimeTexts(init, init ? 0.0 : positionSeconds(), totalSeconds(), timeFormat,
                              pl ? pl->playlist().GetEntryArtist(song) : std::string_view(),
                              pl ? pl->playlist().GetEntryTitle(song) : std::string_view());
    if (!init) {
        lblTime->setText(QString::fromStdString(texts.timeLabel));
        return;
    }
    lblTitle->setText(QString::fromStdString(texts.titleLabel));
    lblTitle->adjustSize();
    lblTotal->setText(QString::fromStdString(texts.totalLabel));
}

// Moves the bar and the time along with whichever player is in use. For the blink, a visible label
// is hidden while paused and a hidden one is shown again, so it changes on each tick and always
// comes back after a resume.
void TForm1::PositionTimerTimer() {
    const std::uint32_t state =
        currentChannel != 0 ? engine_.channelIsActive(currentChannel) : audio::ACTIVE_STOPPED;
    if (state != audio::ACTIVE_STOPPED || usingDirectShow) {
        if (usingDirectShow) {
            progressBar->setValue(lastResort_.positionSeconds());
        } else {
            const std::uint64_t pos = engine_.channelGetPosition(currentChannel);
            progressBar->setValue(
                progressScale_.toBar(pos == audio::kBadPosition ? 0 : std::int64_t(pos)));
        }
        showTime("scroll");
        // Whatever started playback, the visual follows it.
        wakeMotion();
    } else {
        // Nothing plays: the bar follows the player of the last recording.
        if (recordedStream != 0) {
            const std::uint64_t pos = engine_.channelGetPosition(recordedStream);
            progressBar->setValue(
                recordedScale_.toBar(pos == audio::kBadPosition ? 0 : std::int64_t(pos)));
        }
        progressBar->setEnabled(false);
    }
    // A paused item's time blinks.
    lblTime->setVisible(!(!lblTime->isHidden() && channelPaused()));
}

void TForm1::lblTimeClick() {
    // Any value other than 0 also turns to 0. The label itself changes with the next showTime
    // call.
    timeFormat = timeFormat == 0 ? 1 : 0;
}

// ---- seeking with the progress bar

void TForm1::progressMouseDown(int x, Qt::MouseButtons held) {
    // Ticks would pull the bar back to the playing position during a drag; progressMouseUp starts
    // the timer again.
    PositionTimer.stop();
    progressMouseMove(x, held);
}

// Only previews the target on the bar and in the time label; playback goes on unchanged until
// progressMouseUp does the seek.
void TForm1::progressMouseMove(int x, Qt::MouseButtons held) {
    if (!(held & Qt::LeftButton)) return;
    const int position = player::barPositionAt(progressBar->maximum(), progressBar->width(), x);
    progressBar->setValue(position);
    std::string preview;
    if (usingDirectShow) {
        preview =
            player::seekPreviewText(position, double(lastResort_.durationMs()) * 0.001, timeFormat);
    } else {
        const double seconds = engine_.channelBytes2Seconds(
            currentChannel, std::uint64_t(progressScale_.toBytes(position)));
        // A failed conversion may give a negative or non-finite number, which is shown as 0.
        preview = player::seekPreviewText(std::isfinite(seconds) && seconds > 0 ? seconds : 0.0,
                                          totalSeconds(), timeFormat);
    }
    lblTime->setText(QString::fromStdString(preview));
}

// The fade test comes before the seek because it needs the old position: at 197000 of 200000 ms,
// 3000 ms remain, which is less than a FadingTime of 5000, so the channel's volume returns to 1.
void TForm1::progressMouseUp(int x) {
    PositionTimer.start();
    TPlaylist* pl = instances_.playlist;
    // Seeking out of a fade-out gives the channel its full volume back.
    if (pl && pl->playlist().FadingTime != 0 &&
        port_->GetLengthMs() - port_->GetPositionMs() < pl->playlist().FadingTime)
        engine_.channelSetAttribute(currentChannel, audio::ATTRIB_VOL, 1.0f);
    const int position = player::barPositionAt(progressBar->maximum(), progressBar->width(), x);
    progressBar->setValue(position);
    if (usingDirectShow) {
        // The bar counts whole seconds here, so its position is the target as it stands; a channel
        // needs it turned back into bytes.
        lastResort_.setPositionSeconds(position);
    } else {
        engine_.channelSetPosition(currentChannel, std::uint64_t(progressScale_.toBytes(position)));
    }
}

// ---- the title motion and the built-in visual (33 ms)

void TForm1::MotionTimerTimer() {
    // Copied on each tick, so a click on the title takes effect at the next step.
    titleMotion_.mode = songBarMoves;
    const QRect panel = titlePanel->geometry();
    const int left = player::stepTitle(titleMotion_, lblTitle->x(), lblTitle->y(),
                                       lblTitle->width(), lblTitle->height(),
                                       {panel.x(), panel.y(), panel.width(), panel.height()});
    // A still title is not moved again (a move repaints the label).
    const bool titleMoves = left != lblTitle->x();
    if (titleMoves) lblTitle->move(left, lblTitle->y());

    // Drawn and presented before the decision to stop, so the last tick after playback ends still
    // puts the plain background on screen.
    const bool visualLive = drawVisual();
    presentVisual();
    // Nothing moves and nothing plays: the timer sleeps until playback starts
    // or the title's motion mode changes (wakeMotion).
    if (!titleMoves && !visualLive) MotionTimer.stop();
}

// Returns whether a live picture was drawn, which keeps the motion timer running. A paused channel
// counts as live; the fallback player gives no samples here, so it gets the plain background.
bool TForm1::drawVisual() {
    vis::Surface& target = paintBox->surface();
    const std::uint32_t state =
        currentChannel != 0 ? engine_.channelIsActive(currentChannel) : audio::ACTIVE_STOPPED;
    if (usingDirectShow || (state != audio::ACTIVE_PLAYING && state != audio::ACTIVE_PAUSED)) {
        target.fill(visuals_.spectrum.BackgroundColor);
        return false;
    }
    switch (spectrumStyle) {
    case 0:
    case 1: {
        // Cleared first, so if the engine delivers fewer samples than asked, the rest is silence
        // and not the previous frame.
        waveform_.fill(0);
        if (channelFloat_) {
            floatWave_.fill(0.0f);
            engine_.channelGetData(currentChannel, floatWave_.data(), sizeof floatWave_);
            // Scales float samples to 16 bits: 0.5 gives 16384 and -1.0 gives -32767. The clamp
            // keeps louder samples from overflowing the 16-bit type. waveform_ must be at least as
            // long as floatWave_.
            for (std::size_t i = 0; i < floatWave_.size(); ++i)
                waveform_[i] =
                    std::int16_t(std::lrint(std::clamp(floatWave_[i], -1.0f, 1.0f) * 32767.0f));
        } else {
            // The count is in bytes: 2048 bytes are the 1024 samples handed to the visuals below.
            engine_.channelGetData(currentChannel, waveform_.data(), 2048);
        }
        const std::span<const std::int16_t> samples(waveform_.data(), 1024);
        if (spectrumStyle == 0) {
            visuals_.circle.Draw(target, samples, 52, 35);
        } else {
            visuals_.oscilloscope.Draw(target, samples, 0, 35);
        }
        break;
    }
    case 2:
        fft_.fill(0.0f);
        engine_.channelGetData(currentChannel, fft_.data(), audio::DATA_FFT1024);
        visuals_.spectrum.Draw(target, std::span<const float>(fft_.data(), 512), 2, -1);
        break;
    default:
        return false; // no visual of that number: nothing to draw
    }
    return true;
}

void TForm1::presentVisual() {
    // Only a frame that differs from the one on screen is painted: silence,
    // a pause and the idle background repaint nothing.
    const vis::Surface& frame = paintBox->surface();
    const std::size_t pixels = std::size_t(frame.width()) * std::size_t(frame.height());
    // The sizes are compared first because std::equal reads as many pixels from the frame as
    // shownFrame_ holds. A size mismatch counts as a new frame.
    if (shownFrame_.size() == pixels &&
        std::equal(shownFrame_.begin(), shownFrame_.end(), frame.data()))
        return;
    shownFrame_.assign(frame.data(), frame.data() + pixels);
    paintBox->update();
}

void TForm1::wakeMotion() {
    // Starting a running QTimer restarts its interval, and PositionTimerTimer calls this on every
    // tick, so a running timer is left alone.
    if (!MotionTimer.isActive()) MotionTimer.start();
}

void TForm1::visualsChanged() {
    // While nothing plays the timer may be asleep; one tick is enough to redraw the background
    // with changed settings.
    wakeMotion();
}

namespace {
// Cycles 0, 1, 2 and back to 0; a value outside that range, such as a negative one, also leads to
// 0.
int nextMode(int mode) {
    return mode >= 0 && mode < 2 ? mode + 1 : 0;
}
} // namespace

void TForm1::lblTitleClick() {
    songBarMoves = nextMode(songBarMoves);
    wakeMotion();
}
void TForm1::paintBoxClick() {
    spectrumStyle = nextMode(spectrumStyle);
    wakeMotion();
}
