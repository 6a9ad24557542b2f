// The main window's playback view: the sound controls and transport buttons
// send requests to the player; what the player reports (a row started, the
// state changed, a row failed) is shown here, with the position timer's time
// display and seeking with the progress bar.

#include "app/MainWindow.h"

#include "equalizer/ui/EqualizerWindow.h"
#include "playlist/ui/PlaylistListBox.h"
#include "playlist/ui/PlaylistWindow.h"
#include "ui/Messages.h"
#include "vis/ui/VisualizerWindow.h"

#include <algorithm>
#include <cmath>

using namespace velmora;
using player::PlayState;

void MainWindow::connectPlaylist() {
    PlaylistWindow* pl = instances_.playlist;
    if (!pl) return;
    player_.setPlaylist(&pl->playlist());
    pl->setPlayer(&player_);
    pl->setEngine(engine_); // module names and the CPU meter
}

// ---- the sound controls

void MainWindow::tbVolumeChange() {
    player_.setVolume(tbVolume->value());
    lblInfo->setText(QString("Volume: %1%").arg(tbVolume->value()));
}

void MainWindow::tbBalanceChange() {
    const int position = tbBalance->value();
    player_.setBalance(position);
    if (position >= -10 && position <= 10 && position != 0) {
        tbBalance->setValue(0); // snap to the centre; this handler runs again for 0
        return;
    }
    lblInfo->setText(QString("Balance: %1%").arg(tbBalance->value()));
}

void MainWindow::tbTempoChange() {
    const int tempo = -tbTempo->value(); // the bar's minimum is at the top
    lblInfo->setText(QString("Tempo = %1%").arg(tempo));
    player_.setTempo(tempo);
}

void MainWindow::tbPitchChange() {
    const int pitch = -tbPitch->value();
    // The pitch moves in semitones, not in per cent.
    lblInfo->setText(
        QString("Pitch = %1 %2").arg(pitch).arg(std::abs(pitch) == 1 ? "semitone" : "semitones"));
    player_.setPitch(pitch);
}

void MainWindow::tbSamplerateChange() {
    if (player_.channel() == 0) return;
    player_.setSampleRate(tbSamplerate->value());
    lblInfo->setText(QString("Samplerate = %1Hz").arg(tbSamplerate->value()));
}

void MainWindow::btnMuteClick() {
    btnUnmute->show();
    btnMute->hide();
    player_.setMuted(true);
    tbVolume->setEnabled(false);
}

void MainWindow::btnUnmuteClick() {
    btnMute->show();
    btnUnmute->hide();
    player_.setMuted(false);
    tbVolume->setEnabled(true);
}

void MainWindow::sendSoundSettings() {
    player_.setVolume(tbVolume->value());
    player_.setMuted(!tbVolume->isEnabled());
    player_.setBalance(tbBalance->value());
    player_.setTempo(-tbTempo->value());
    player_.setPitch(-tbPitch->value());
    // The module modes are the player's own (the options window sets them).
    player::OpenSettings open = player_.openSettings();
    open.sampleFlags = floatFlag;
    open.outputFreq = outputFreq;
    player_.setOpenSettings(open);
}

void MainWindow::setLevelTimer(bool on) {
    if (instances_.equalizer) instances_.equalizer->setLevelTimer(on);
}

// ---- what the player reports

void MainWindow::itemStarted(int row) {
    PlaylistWindow* pl = instances_.playlist;
    PositionTimer.start();
    positionShown_.start();
    // The equalizer has put its effects on the new channel before it started
    // (Player::channelOpened); its meters start again from 0.
    if (instances_.equalizer) instances_.equalizer->resetLevelMeters();
    const player::ChannelFacts& facts = player_.facts();
    if (!facts.fallback) setLevelTimer(true);
    // The label ends with the tempo text, or the rate below for a channel.
    tbPitchChange();
    tbTempoChange();
    if (!facts.fallback) {
        lblChannelInfo->setText(facts.channels == 1 ? "Mono @ " : "Stereo @ ");
        {
            const QSignalBlocker quiet(tbSamplerate);
            tbSamplerate->setRange(0, 1); // never inverted while it changes
            tbSamplerate->setMaximum(facts.rateRange.maximum);
            tbSamplerate->setMinimum(facts.rateRange.minimum);
            tbSamplerate->setTickInterval(facts.rateRange.tick);
            tbSamplerate->setValue(int(player::roundHalfEven(facts.nativeRate)));
        }
        tbSamplerateChange();
        lblChannelInfo->setText(lblChannelInfo->text() + QString::number(tbSamplerate->value()) +
                                "Hz");
    } else {
        // The fallback player gives no channel facts: the label stays empty and
        // the sample-rate bar as it was.
        lblChannelInfo->clear();
    }
    progressBar->setRange(0, player_.progressScale().maximum);
    progressBar->setValue(0);
    progressBar->setEnabled(true);
    lblTime->show();
    if (instances_.visualizer) instances_.visualizer->StartPlugin();
    if (pl) {
        pl->lbPlaylist->viewport()->update();
        // The title shows the entry's artist and title even when its row has
        // never been drawn (a hidden playlist).
        pl->resolveEntryInfo(row);
    }
    showTime("init");
    btnRec->setEnabled(recordPanel->isEnabled() && cbInputs->isEnabled());
    wakeMotion();
}

void MainWindow::playStateChanged(PlayState state) {
    switch (state) {
    case PlayState::Playing:
        lblTime->show();
        setLevelTimer(!player_.usingFallback());
        wakeMotion();
        break;
    case PlayState::Paused:
        setLevelTimer(false);
        break;
    case PlayState::Stopped:
        progressBar->setEnabled(false);
        lblTime->show();
        setLevelTimer(false);
        if (instances_.equalizer) instances_.equalizer->resetLevelMeters();
        lblTime->setText("00:00:00");
        lblTotal->setText("of 00:00:00");
        lblTitle->setText(kIdleTitle);
        wakeMotion(); // the visual turns to its background
        break;
    }
}

void MainWindow::playFailed(int, player::PlayProblem problem) {
    switch (problem) {
    case player::PlayProblem::NoOutput:
        // Without a sound output nothing plays; the user hears why each time.
        ui::showMessage(QMessageBox::Information, "Initiallization failed", this);
        break;
    case player::PlayProblem::TooManyChannels:
        ui::showMessage(QMessageBox::NoIcon, "Only stereo or mono sources are supported", this);
        break;
    }
}

// ---- transport

void MainWindow::btnPlayClick() {
    player_.play();
}

void MainWindow::pauseResume() {
    player_.pauseResume();
}

void MainWindow::stopPlayback() {
    player_.stop();
    lblTitle->setText(kIdleTitle);
}

void MainWindow::playNext() {
    player_.next();
}

void MainWindow::playPrevious() {
    player_.previous();
}

void MainWindow::btnOpenClick() {
    player_.toggleCdTray();
}

// ---- position and time

void MainWindow::showTime(const QString& kind) {
    const PlayState state = player_.state();
    if (state == PlayState::Stopped && !player_.usingFallback()) return;
    const bool init = kind == "init";
    PlaylistWindow* pl = instances_.playlist;
    const int song = pl ? pl->playlist().CurrentSong : -1;
    const player::TimeTexts texts = player::showTimeTexts(
        init, init ? 0.0 : player_.positionSeconds(), player_.totalSeconds(), timeFormat,
        pl ? pl->playlist().GetEntryArtist(song) : std::string_view(),
        pl ? pl->playlist().GetEntryTitle(song) : std::string_view());
    if (!init) {
        lblTime->setText(QString::fromStdString(texts.timeLabel));
        return;
    }
    lblTitle->setText(QString::fromStdString(texts.titleLabel));
    lblTotal->setText(QString::fromStdString(texts.totalLabel));
}

void MainWindow::PositionTimerTimer() {
    positionShown_.start();
    const bool fallback = player_.usingFallback();
    if (player_.state() != PlayState::Stopped || fallback) {
        if (fallback) {
            progressBar->setValue(player_.fallbackPlayer().positionSeconds());
        } else {
            const std::uint64_t pos = engine_.channelGetPosition(player_.channel());
            progressBar->setValue(
                player_.progressScale().toBar(pos == audio::kBadPosition ? 0 : std::int64_t(pos)));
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
    lblTime->setVisible(!(!lblTime->isHidden() && player_.paused()));
}

void MainWindow::lblTimeClick() {
    timeFormat = timeFormat == 0 ? 1 : 0;
}

// ---- seeking with the progress bar

void MainWindow::progressMouseDown(int x, Qt::MouseButtons held) {
    PositionTimer.stop();
    progressMouseMove(x, held);
}

void MainWindow::progressMouseMove(int x, Qt::MouseButtons held) {
    if (!(held & Qt::LeftButton)) return;
    const int position = player::barPositionAt(progressBar->maximum(), progressBar->width(), x);
    progressBar->setValue(position);
    std::string preview;
    if (player_.usingFallback()) {
        preview = player::seekPreviewText(
            position, double(player_.fallbackPlayer().durationMs()) * 0.001, timeFormat);
    } else {
        const double seconds = engine_.channelBytes2Seconds(
            player_.channel(), std::uint64_t(player_.progressScale().toBytes(position)));
        preview = player::seekPreviewText(std::isfinite(seconds) && seconds > 0 ? seconds : 0.0,
                                          player_.totalSeconds(), timeFormat);
    }
    lblTime->setText(QString::fromStdString(preview));
}

void MainWindow::progressMouseUp(int x) {
    PositionTimer.start();
    positionShown_.start();
    const int position = player::barPositionAt(progressBar->maximum(), progressBar->width(), x);
    progressBar->setValue(position);
    player_.seekTo(position);
}

// ---- the title motion and the built-in visual (33 ms)

void MainWindow::MotionTimerTimer() {
    // While the motion timer runs, the position follows on its ticks and the
    // 400 ms timer, re-armed each time, never wakes the program on its own
    // (unless a tick comes more than 40 ms late).
    if (PositionTimer.isActive() && positionShown_.isValid() && positionShown_.elapsed() >= 360) {
        PositionTimer.start();
        PositionTimerTimer();
    }
    // The title scrolls or bounces while a song is loaded (playing or
    // paused); while nothing plays it rests where a still title stands, and
    // the timer sleeps instead of moving the idle text 30 times a second.
    const bool nothingPlays = player_.state() == PlayState::Stopped;
    titleMotion_.mode = nothingPlays ? 1 : songBarMoves;
    const QRect panel = titlePanel->geometry();
    const QSize text = lblTitle->textSize();
    const int left =
        player::stepTitle(titleMotion_, lblTitle->offset(), lblTitle->y(), text.width(),
                          text.height(), {panel.x(), panel.y(), panel.width(), panel.height()});
    // A still title is not moved again (a step repaints the text's pixels).
    const bool titleMoves = left != lblTitle->offset();
    const QRect moved = lblTitle->moveText(left);
    const bool visualLive = drawVisual();
    // What the step changed is drawn and sent at once, in one write to the X
    // server where the two draw into windows of their own: no update request
    // is posted (which would wake the event loop once more each frame), and
    // as the title strip and the paint box paint every pixel of theirs,
    // nothing under them is painted.
    if (!moved.isEmpty()) lblTitle->present(moved, ui::Send::Later);
    if (visualDrawn_ && presentVisual()) paintBox->present(ui::Send::Later);
    ui::X11WindowPixels::sendPending();
    // Nothing moves and nothing plays: the timer sleeps until playback starts
    // or the title's motion mode changes (wakeMotion).
    if (!titleMoves && !visualLive) MotionTimer.stop();
}

bool MainWindow::drawVisual() {
    vis::Surface& target = paintBox->surface();
    const std::uint32_t channel = player_.channel();
    visualDrawn_ = false;
    if (player_.usingFallback() || player_.state() == PlayState::Stopped) {
        // The moving title keeps the timer running while nothing plays: the
        // background is drawn once, and again only in another colour.
        const std::uint32_t background = visuals_.spectrum.BackgroundColor;
        if (restingBackground_ == background) return false;
        target.fill(background);
        restingBackground_ = background;
        visualDrawn_ = true;
        return false;
    }
    restingBackground_.reset();
    switch (spectrumStyle) {
    case 0:
    case 1: {
        waveform_.fill(0);
        if (player_.facts().floatData) {
            floatWave_.fill(0.0f);
            engine_.channelGetData(channel, floatWave_.data(), sizeof floatWave_);
            for (std::size_t i = 0; i < floatWave_.size(); ++i)
                waveform_[i] =
                    std::int16_t(std::lrint(std::clamp(floatWave_[i], -1.0f, 1.0f) * 32767.0f));
        } else {
            engine_.channelGetData(channel, waveform_.data(), 2048);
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
        engine_.channelGetData(channel, fft_.data(), audio::DataRequest::Fft1024);
        visuals_.spectrum.Draw(target, std::span<const float>(fft_.data(), 512), 2, -1);
        break;
    default:
        return false; // no visual of that number: nothing to draw
    }
    visualDrawn_ = true;
    return true;
}

bool MainWindow::presentVisual() {
    // Only a frame that differs from the one on screen is painted: silence,
    // a pause and the idle background repaint nothing.
    const vis::Surface& frame = paintBox->surface();
    const std::size_t pixels = std::size_t(frame.width()) * std::size_t(frame.height());
    if (shownFrame_.size() == pixels &&
        std::equal(shownFrame_.begin(), shownFrame_.end(), frame.data()))
        return false;
    shownFrame_.assign(frame.data(), frame.data() + pixels);
    return true;
}

void MainWindow::wakeMotion() {
    if (!MotionTimer.isActive()) MotionTimer.start();
}

void MainWindow::visualsChanged() {
    restingBackground_.reset(); // a new colour: the resting visual is drawn again
    wakeMotion();
}

namespace {
int nextMode(int mode) {
    return mode >= 0 && mode < 2 ? mode + 1 : 0;
}
} // namespace

void MainWindow::lblTitleClick() {
    songBarMoves = nextMode(songBarMoves);
    wakeMotion();
}
void MainWindow::paintBoxClick() {
    spectrumStyle = nextMode(spectrumStyle);
    wakeMotion();
}
