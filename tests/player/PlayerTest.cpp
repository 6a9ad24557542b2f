// The player without any window: the transport, the play order at the end of
// a track, repeat, sound settings kept across items, a file no decoder opens
// and a source the player refuses. The engine runs on SDL's dummy driver,
// which plays in real time, so waits are for conditions, never fixed sleeps.

#include "player/Player.h"
#include "audio/Fixtures.h"
#include "playlist/Playlist.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::player::Player;
using velmora::player::PlayState;

namespace {

// Runs the event loop until the condition holds or the limit passes.
bool waitFor(const std::function<bool()>& condition, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.init(-1, 44100));
        player.setPlaylist(&list);
    }
    void TearDown() override {
        player.release();
        engine.free();
    }

    std::string wav(const std::string& name, double seconds, unsigned channels = 2,
                    std::uint32_t rate = 44100) {
        const std::string path = (dir / name).string();
        audio::test::writeWav(path, rate, channels, std::uint64_t(seconds * rate),
                              audio::test::sine(440, 0.5, rate));
        return path;
    }

    test::TempDir dir;
    audio::Engine engine;
    playlist::Playlist list;
    Player player{engine, "fakesink sync=true"};
};

TEST_F(PlayerTest, PlaysPausesResumesAndStopsARow) {
    list.AddFile(wav("a.wav", 5));
    list.AddFile(wav("b.wav", 5, 1, 22050));
    QSignalSpy started(&player, &Player::itemStarted);

    list.setItemIndex(1);
    player.play(); // the focused row becomes the current song
    EXPECT_EQ(list.CurrentSong, 1);
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).toInt(), 1);
    EXPECT_EQ(player.state(), PlayState::Playing);
    EXPECT_FALSE(player.usingFallback());
    EXPECT_EQ(player.facts().channels, 1);
    EXPECT_FLOAT_EQ(player.facts().nativeRate, 22050.0f);
    EXPECT_NEAR(player.totalSeconds(), 5.0, 0.01);
    EXPECT_TRUE(player.endOfTrackTimerActive());
    EXPECT_TRUE(waitFor([&] { return player.positionMs() > 0; }));

    player.pauseResume();
    EXPECT_EQ(player.state(), PlayState::Paused);
    player.pauseResume();
    EXPECT_EQ(player.state(), PlayState::Playing);
    player.pauseResume();
    player.play(); // play on a paused item resumes it, it does not restart
    EXPECT_EQ(player.state(), PlayState::Playing);
    EXPECT_EQ(started.count(), 1);

    player.stop();
    EXPECT_EQ(player.state(), PlayState::Stopped);
    EXPECT_EQ(player.positionMs(), 0);
    EXPECT_FALSE(player.endOfTrackTimerActive());
}

TEST_F(PlayerTest, NextAndPreviousWrapAndNothingHappensOnASingleRow) {
    list.AddFile(wav("a.wav", 2));
    player.playRow(0);
    const auto only = player.channel();
    player.next();
    EXPECT_EQ(player.channel(), only) << "one row: next plays nothing new";

    list.AddFile(wav("b.wav", 2));
    list.AddFile(wav("c.wav", 2));
    list.CurrentSong = 2;
    player.next();
    EXPECT_EQ(list.CurrentSong, 0);
    EXPECT_EQ(list.itemIndex(), 0);
    player.previous();
    EXPECT_EQ(list.CurrentSong, 2);
    EXPECT_EQ(player.state(), PlayState::Playing);
}

TEST_F(PlayerTest, AtTheEndOfATrackTheNextRowPlaysOrTheSameOneAgainWithRepeat) {
    list.AddFile(wav("short.wav", 0.3));
    list.AddFile(wav("long.wav", 5));
    QSignalSpy started(&player, &Player::itemStarted);

    player.setRepeat(true);
    player.setMuted(true);
    player.playRow(0);
    const auto channel = player.channel();
    // The end-of-track timer restarts the same channel at full channel volume.
    EXPECT_TRUE(waitFor([&] { return started.count() == 1 && player.positionMs() > 200; }));
    EXPECT_TRUE(waitFor([&] { return player.positionMs() < 150; }, 3000)) << "never restarted";
    EXPECT_EQ(player.channel(), channel);
    EXPECT_EQ(started.count(), 1);
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.0f) << "a repeat keeps the mute";

    player.setRepeat(false);
    EXPECT_TRUE(waitFor([&] { return started.count() == 2; }, 3000));
    EXPECT_EQ(started.at(1).at(0).toInt(), 1);
    EXPECT_EQ(list.CurrentSong, 1);
}

TEST_F(PlayerTest, TheLastSecondsFadeOutAndTheNextRowFollowsAtFullVolume) {
    list.AddFile(wav("a.wav", 1.2));
    list.AddFile(wav("b.wav", 3));
    list.FadingTime = 1000;
    QSignalSpy started(&player, &Player::itemStarted);
    player.playRow(0);
    float volume = 1;
    // Within the last second the end-of-track tick lowers the channel volume.
    EXPECT_TRUE(waitFor([&] {
        engine.channelGetAttribute(player.channel(), audio::Attribute::Volume, volume);
        return started.count() == 1 && volume < 0.8f;
    }));
    EXPECT_TRUE(waitFor([&] { return started.count() == 2; }, 3000));
    EXPECT_EQ(list.CurrentSong, 1);
    ASSERT_TRUE(engine.channelGetAttribute(player.channel(), audio::Attribute::Volume, volume));
    EXPECT_FLOAT_EQ(volume, 1.0f);
}

TEST_F(PlayerTest, SoundSettingsReachEveryNewChannel) {
    list.AddFile(wav("a.wav", 3));
    list.AddFile(wav("b.wav", 3));
    player.setVolume(40);
    player.setBalance(-30);
    player.setTempo(20);
    player.setPitch(-3);
    player.playRow(0);
    player.playRow(1);
    float value = 0;
    ASSERT_TRUE(engine.channelGetAttribute(player.channel(), audio::Attribute::Pan, value));
    EXPECT_FLOAT_EQ(value, -0.3f);
    ASSERT_TRUE(engine.channelGetAttribute(player.channel(), audio::Attribute::Tempo, value));
    EXPECT_FLOAT_EQ(value, 20.0f);
    ASSERT_TRUE(engine.channelGetAttribute(player.channel(), audio::Attribute::TempoPitch, value));
    EXPECT_FLOAT_EQ(value, -3.0f);
    ASSERT_TRUE(engine.channelGetAttribute(player.channel(), audio::Attribute::TempoFreq, value));
    EXPECT_FLOAT_EQ(value, 44100.0f) << "each item starts at its own rate";
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.4f);
    player.setMuted(true);
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.0f);
    player.setMuted(false);
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.4f);
}

TEST_F(PlayerTest, AFileNoDecoderOpensGoesToTheMediaFramework) {
    const std::string opus = (dir / "tone.opus").string();
    ASSERT_TRUE(audio::test::ffmpeg(wav("src.wav", 1), opus, {"-c:a", "libopus"}));
    list.AddFile(opus);
    player.playRow(0);
    EXPECT_TRUE(player.usingFallback());
    EXPECT_EQ(player.channel(), 0u);
    EXPECT_TRUE(player.facts().fallback);
    EXPECT_TRUE(waitFor([&] { return player.state() == PlayState::Playing; }));
    EXPECT_NEAR(double(player.fallbackPlayer().durationMs()), 1000.0, 100.0);
    player.pauseResume();
    EXPECT_TRUE(waitFor([&] { return player.state() == PlayState::Paused; }));
    player.stop();
    EXPECT_TRUE(waitFor([&] { return player.state() == PlayState::Stopped; }));
}

TEST_F(PlayerTest, RowsThatCannotPlayAreRefusedWithAReason) {
    list.AddFile(wav("six.wav", 1, 6));
    list.AddFile(wav("ok.wav", 3));
    QSignalSpy failed(&player, &Player::playFailed);
    QSignalSpy started(&player, &Player::itemStarted);

    player.playRow(0);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(1).value<player::PlayProblem>(),
              player::PlayProblem::TooManyChannels);
    EXPECT_EQ(player.channel(), 0u);
    EXPECT_EQ(player.state(), PlayState::Stopped);

    // Out of range and negative rows do nothing, and leave what plays alone.
    player.playRow(1);
    const auto playing = player.channel();
    player.playRow(-1);
    player.playRow(7);
    EXPECT_EQ(player.channel(), playing);
    EXPECT_EQ(started.count(), 1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
