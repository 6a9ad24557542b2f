// The main window plays real files through the engine on the silent output:
// labels, the sample-rate bar, the progress bar, the transport buttons, the
// six-channel refusal, seeking and the sound controls.

#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "playlist/ui/PlaylistWindow.h"
#include "support/Process.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "ui/Messages.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

using test::run;

// A sine of the given length, rate and channel count, written by sox.
std::string makeTone(const test::TempDir& dir, const std::string& name, double seconds, int rate,
                     int channels) {
    const std::string path = (dir / name).string();
    EXPECT_EQ(run({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b",
                   "16", path, "synth", std::to_string(seconds), "sine", "440", "vol", "0.5"}),
              0);
    return path;
}

struct Player {
    test::TempDir folder{"velmora-play"};
    std::vector<QString> messages;
    std::unique_ptr<app::ProgramWindows> windows;
    Player() {
        ui::setMessagePresenter(
            [this](QMessageBox::Icon, const QString& m) { messages.push_back(m); });
        windows = std::make_unique<app::ProgramWindows>(std::vector<std::string>{}, folder.path());
    }
    ~Player() {
        windows.reset();
        ui::setMessagePresenter({});
    }
    MainWindow& f() { return windows->mainWindow(); }
    PlaylistWindow& pl() { return *windows->instances().playlist; }
    audio::Engine& engine() { return windows->engine(); }
    // Waits until the device has played the first `seconds` of the current channel.
    void playedFor(double seconds) {
        const audio::Handle ch = f().player().channel();
        const std::uint64_t bytes = engine().channelSeconds2Bytes(ch, seconds);
        EXPECT_TRUE(test::qtWaitFor([&] {
            const std::uint64_t at = engine().channelGetPosition(ch);
            return at != audio::kBadPosition && at >= bytes;
        })) << "the device did not play "
            << seconds << " s";
    }
    int add(const std::string& path) {
        pl().AddFile(QString::fromStdString(path));
        return pl().playlist().count() - 1;
    }
};

} // namespace

TEST(Playback, AStereoFileFillsTheLabelsAndTheBars) {
    Player p;
    const int row = p.add(makeTone(p.folder, "Artist - Song.wav", 2.0, 44100, 2));
    p.pl().playlist().CurrentSong = row;
    p.f().player().playRow(row);
    ASSERT_NE(p.f().player().channel(), 0u);
    EXPECT_FALSE(p.f().player().usingFallback());
    EXPECT_EQ(p.engine().channelIsActive(p.f().player().channel()), audio::ActiveState::Playing);
    EXPECT_EQ(p.f().lblChannelInfo->text(), "Stereo @ 44100Hz");
    EXPECT_EQ(p.f().tbSamplerate->minimum(), 30870);
    EXPECT_EQ(p.f().tbSamplerate->maximum(), 57330);
    EXPECT_EQ(p.f().tbSamplerate->value(), 44100);
    EXPECT_EQ(p.f().tbSamplerate->tickInterval(), 441);
    EXPECT_EQ(p.f().progressBar->maximum(), 2 * 44100 * 4 - 1);
    EXPECT_TRUE(p.f().progressBar->isEnabled());
    EXPECT_TRUE(p.f().PositionTimer.isActive());
    EXPECT_EQ(p.f().lblTotal->text(), "of 00:00:02");
    // Worked out from the file name (the row was never drawn): the parts
    // around the first "-", untrimmed.
    EXPECT_EQ(p.f().lblTitle->text(), "Artist  -  Song [ 00:00:02 ]");
    // The sound settings reach the new channel; the label ends with the tempo text.
    EXPECT_EQ(p.f().lblInfo->text(), "Samplerate = 44100Hz");
    EXPECT_TRUE(p.messages.empty());
}

TEST(Playback, AMonoFileAtItsOwnRate) {
    Player p;
    const int row = p.add(makeTone(p.folder, "mono.wav", 1.0, 22050, 1));
    p.f().player().playRow(row);
    EXPECT_EQ(p.f().lblChannelInfo->text(), "Mono @ 22050Hz");
    EXPECT_EQ(p.f().tbSamplerate->minimum(), 15435);
    EXPECT_EQ(p.f().tbSamplerate->maximum(), 28665);
}

TEST(Playback, SixChannelsAreRefusedAndNothingPlays) {
    Player p;
    const int first = p.add(makeTone(p.folder, "stereo.wav", 1.0, 44100, 2));
    const int surround = p.add(makeTone(p.folder, "surround.wav", 1.0, 48000, 6));
    p.f().player().playRow(first);
    const audio::Handle old = p.f().player().channel();
    p.f().player().playRow(surround);
    EXPECT_EQ(p.f().player().channel(), 0u);
    EXPECT_EQ(p.engine().channelIsActive(old), audio::ActiveState::Stopped); // the old one is gone
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0], "Only stereo or mono sources are supported");
}

TEST(Playback, IndexMinusOneAndAnEmptyRowChangeNothing) {
    Player p;
    p.f().player().playRow(-1);
    p.f().player().playRow(5);
    EXPECT_EQ(p.f().player().channel(), 0u);
    EXPECT_FALSE(p.f().PositionTimer.isActive());
}

TEST(Playback, PauseResumeStopAndPlayAgain) {
    Player p;
    const int row = p.add(makeTone(p.folder, "a.wav", 3.0, 44100, 2));
    p.pl().playlist().setItemIndex(row);
    p.f().btnPlayClick();
    const audio::Handle ch = p.f().player().channel();
    ASSERT_NE(ch, 0u);
    p.f().pauseResume();
    EXPECT_EQ(p.engine().channelIsActive(ch), audio::ActiveState::Paused);
    // While paused the time label blinks with the position timer.
    const bool before = p.f().lblTime->isVisibleTo(&p.f());
    p.f().PositionTimerTimer();
    EXPECT_NE(p.f().lblTime->isVisibleTo(&p.f()), before);
    p.f().PositionTimerTimer();
    EXPECT_EQ(p.f().lblTime->isVisibleTo(&p.f()), before);
    p.f().btnPlayClick(); // play while paused resumes the same channel
    EXPECT_EQ(p.f().player().channel(), ch);
    EXPECT_EQ(p.engine().channelIsActive(ch), audio::ActiveState::Playing);
    p.f().stopPlayback();
    EXPECT_EQ(p.engine().channelIsActive(ch), audio::ActiveState::Stopped);
    EXPECT_EQ(p.engine().channelGetPosition(ch), 0u);
    EXPECT_FALSE(p.f().progressBar->isEnabled());
    EXPECT_EQ(p.f().lblTime->text(), "00:00:00");
    EXPECT_EQ(p.f().lblTotal->text(), "of 00:00:00");
    EXPECT_EQ(p.f().lblTitle->text(), MainWindow::kIdleTitle);
    p.f().btnPlayClick(); // after a stop, Play opens the focused row anew
    EXPECT_NE(p.f().player().channel(), ch);
    EXPECT_EQ(p.engine().channelIsActive(p.f().player().channel()), audio::ActiveState::Playing);
}

TEST(Playback, NextAndPreviousWrapAround) {
    Player p;
    const std::string tone = makeTone(p.folder, "t.wav", 1.0, 44100, 2);
    for (int i = 0; i < 3; ++i)
        p.add(tone);
    auto& list = p.pl().playlist();
    list.CurrentSong = 2;
    p.f().playNext();
    EXPECT_EQ(list.CurrentSong, 0);
    EXPECT_EQ(list.itemIndex(), 0);
    p.f().playPrevious();
    EXPECT_EQ(list.CurrentSong, 2);
    EXPECT_NE(p.f().player().channel(), 0u);
}

TEST(Playback, SeekingWithTheProgressBar) {
    Player p;
    const int row = p.add(makeTone(p.folder, "long.wav", 4.0, 44100, 2));
    p.f().player().playRow(row);
    auto* bar = p.f().progressBar;
    const int w = bar->width();
    // A press stops the position timer; a release of any button seeks there.
    emit bar->mouseDown(w / 2, Qt::RightButton);
    EXPECT_FALSE(p.f().PositionTimer.isActive());
    emit bar->mouseUp(w / 2);
    EXPECT_TRUE(p.f().PositionTimer.isActive());
    const std::uint64_t pos = p.engine().channelGetPosition(p.f().player().channel());
    const std::uint64_t length = 4 * 44100 * 4;
    EXPECT_NEAR(double(pos), double(length) / 2, double(length) / 100);
    // Dragging with the left button previews the time; mode 1 shows what is left.
    p.f().lblTimeClick();
    emit bar->mouseDown(w / 4, Qt::LeftButton);
    EXPECT_EQ(p.f().lblTime->text(), "- 00:00:03");
    emit bar->mouseUp(w / 4);
}

TEST(Playback, SoundControlsActOnTheChannel) {
    Player p;
    const int row = p.add(makeTone(p.folder, "s.wav", 2.0, 44100, 2));
    p.f().player().playRow(row);
    const audio::Handle ch = p.f().player().channel();
    float v = 0;
    p.f().tbTempo->setValue(-30);
    ASSERT_TRUE(p.engine().channelGetAttribute(ch, audio::Attribute::Tempo, v));
    EXPECT_FLOAT_EQ(v, 30.0f);
    EXPECT_EQ(p.f().lblInfo->text(), "Tempo = 30%");
    p.f().tbPitch->setValue(30);
    ASSERT_TRUE(p.engine().channelGetAttribute(ch, audio::Attribute::TempoPitch, v));
    EXPECT_FLOAT_EQ(v, -30.0f);
    p.f().tbBalance->setValue(-50);
    ASSERT_TRUE(p.engine().channelGetAttribute(ch, audio::Attribute::Pan, v));
    EXPECT_FLOAT_EQ(v, -0.5f);
    p.f().tbSamplerate->setValue(48000);
    ASSERT_TRUE(p.engine().channelGetAttribute(ch, audio::Attribute::TempoFreq, v));
    EXPECT_FLOAT_EQ(v, 48000.0f);
    EXPECT_EQ(p.f().lblInfo->text(), "Samplerate = 48000Hz");
    p.f().tbVolume->setValue(82);
    p.f().btnMuteClick();
    EXPECT_FLOAT_EQ(p.engine().getVolume(), 0.0f);
    // A new item while muted plays silently until unmute.
    p.f().player().playRow(row);
    EXPECT_FLOAT_EQ(p.engine().getVolume(), 0.0f);
    p.f().btnUnmuteClick();
    EXPECT_FLOAT_EQ(p.engine().getVolume(), 0.82f);
}

TEST(Playback, TheVisualDrawsWhilePlayingAndShowsTheBackgroundOtherwise) {
    Player p;
    p.f().MotionTimerTimer();
    const auto& surface = p.f().paintBox->surface();
    EXPECT_EQ(surface.colourAt(50, 35), p.f().visuals().spectrum.BackgroundColor);
    const int row = p.add(makeTone(p.folder, "v.wav", 3.0, 44100, 2));
    p.f().player().playRow(row);
    p.f().spectrumStyle = 1; // the oscilloscope: a trace across the middle
    p.playedFor(0.25);       // the silent device has taken some of it
    p.f().MotionTimerTimer();
    int lit = 0;
    for (int x = 0; x < surface.width(); ++x)
        for (int y = 0; y < surface.height(); ++y)
            lit += surface.colourAt(x, y) == p.f().visuals().oscilloscope.LineColor;
    EXPECT_GT(lit, 50);
}

TEST(Playback, AFileNoDecoderOpensPlaysThroughTheFallbackPlayer) {
    ::setenv("VELMORA_FALLBACK_SINK", "fakesink sync=true", 1);
    if (!audio::LastResortPlayer::available()) GTEST_SKIP() << "GStreamer cannot start here";
    Player p;
    // Opus is no format of the decoder chain; the media framework plays it.
    const std::string path = (p.folder / "song.opus").string();
    ASSERT_EQ(run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                   "sine=frequency=440:duration=3", "-ac", "2", "-c:a", "libopus", path}),
              0);
    const int row = p.add(path);
    p.f().tbSamplerate->setValue(50000); // the bar stays as it was for such an item
    p.f().player().playRow(row);
    EXPECT_TRUE(p.f().player().usingFallback());
    EXPECT_EQ(p.f().player().channel(), 0u);
    EXPECT_EQ(p.f().lblChannelInfo->text(), ""); // no channel facts to show
    EXPECT_EQ(p.f().tbSamplerate->value(), 50000);
    EXPECT_EQ(p.f().progressBar->maximum(), 3); // whole seconds
    EXPECT_EQ(p.f().lblTotal->text(), "of 00:00:03");
    // The visual shows the background colour for such an item.
    p.f().visuals().setBackground(0x112233);
    p.f().MotionTimerTimer();
    EXPECT_EQ(p.f().paintBox->surface().colourAt(10, 10), 0x112233u);
    p.f().pauseResume();
    EXPECT_EQ(p.f().player().fallbackPlayer().state(), audio::LastResortPlayer::State::Paused);
    p.f().btnPlayClick();
    EXPECT_EQ(p.f().player().fallbackPlayer().state(), audio::LastResortPlayer::State::Playing);
    p.f().stopPlayback();
    EXPECT_EQ(p.f().player().fallbackPlayer().state(), audio::LastResortPlayer::State::Stopped);
}

TEST(Playback, TheScopesReadFloatChannelsAsSamplesToo) {
    Player p;
    // The WMA decoder delivers float samples: the scope must still see a sine
    // of half scale (about 25 pixels either side of the centre line), not the
    // float words read as 16-bit noise reaching the frame's edges.
    const std::string path = (p.folder / "tone.wma").string();
    ASSERT_EQ(
        run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
             "-af", "volume=0.5", "-ac", "2", "-c:a", "wmav2", "-b:a", "128k", path}),
        0);
    p.f().player().playRow(p.add(path));
    ASSERT_NE(p.f().player().channel(), 0u);
    p.f().spectrumStyle = 1;
    p.playedFor(0.25);
    p.f().MotionTimerTimer();
    const auto& surface = p.f().paintBox->surface();
    const auto line = p.f().visuals().oscilloscope.LineColor;
    int lit = 0, atEdges = 0;
    for (int x = 0; x < surface.width(); ++x)
        for (int y = 0; y < surface.height(); ++y)
            if (surface.colourAt(x, y) == line) {
                ++lit;
                atEdges += y < 5 || y >= surface.height() - 5;
            }
    EXPECT_GT(lit, 50);
    EXPECT_EQ(atEdges, 0);
}
