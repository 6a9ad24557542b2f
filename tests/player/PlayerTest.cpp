// The player without any window: the transport, the play order at the end of
// a track, repeat, sound settings kept across items, a file no decoder opens
// and a source the player refuses. The engine runs on SDL's dummy driver,
// which plays in real time, so waits are for conditions, never fixed sleeps.

#include "player/Player.h"
#include "audio/Fixtures.h"
#include "audio/output/NullOutput.h"
#include "playlist/Playlist.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::player::Player;
using velmora::player::PlayState;
using velmora::test::qtWaitFor;

namespace {

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initEngine());
        player.setPlaylist(&list);
    }
    virtual bool initEngine() { return engine.init(-1, 44100); }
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

// The player on an output the test pulls: the sound moves only as far as the
// test plays it, and the end-of-track tick runs when the test calls it (the
// event loop, and with it the tick's timer, does not run), so the end of a
// track, a repeat and a fade happen at the same frame on every run.
class PulledPlayerTest : public PlayerTest {
protected:
    bool initEngine() override {
        auto null = std::make_unique<audio::NullOutput>();
        output = null.get();
        return engine.initWithOutput(std::move(null), 44100);
    }
    void play(double seconds) { output->pull(std::size_t(seconds * 44100)); }

    audio::NullOutput* output = nullptr;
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
    EXPECT_TRUE(qtWaitFor([&] { return player.positionMs() > 0; }));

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

TEST_F(PulledPlayerTest, AtTheEndOfATrackTheNextRowPlaysOrTheSameOneAgainWithRepeat) {
    list.AddFile(wav("short.wav", 0.3));
    list.AddFile(wav("long.wav", 5));
    QSignalSpy started(&player, &Player::itemStarted);

    player.setRepeat(true);
    player.setMuted(true);
    player.playRow(0);
    const auto channel = player.channel();
    play(0.25);
    player.endOfTrackTick(); // not at the end yet: nothing happens
    EXPECT_EQ(player.positionMs(), 250);
    // At the end the tick restarts the same channel from its start.
    play(0.1);
    EXPECT_EQ(player.positionMs(), 300);
    player.endOfTrackTick();
    EXPECT_EQ(player.positionMs(), 0) << "never restarted";
    EXPECT_EQ(player.state(), PlayState::Playing);
    EXPECT_EQ(player.channel(), channel);
    EXPECT_EQ(started.count(), 1);
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.0f) << "a repeat keeps the mute";

    // Without repeat the next row follows.
    player.setRepeat(false);
    play(0.31);
    player.endOfTrackTick();
    ASSERT_EQ(started.count(), 2);
    EXPECT_EQ(started.at(1).at(0).toInt(), 1);
    EXPECT_EQ(list.CurrentSong, 1);
    EXPECT_EQ(player.positionMs(), 0);
}

TEST_F(PulledPlayerTest, TheLastSecondsFadeOutAndTheNextRowFollowsAtFullVolume) {
    list.AddFile(wav("a.wav", 1.2));
    list.AddFile(wav("b.wav", 3));
    list.FadingTime = 1000;
    QSignalSpy started(&player, &Player::itemStarted);
    player.playRow(0);
    float volume = 0;
    // Before the last second the volume stays; within it the tick lowers it
    // step by step as the end comes nearer.
    play(0.1);
    player.endOfTrackTick();
    ASSERT_TRUE(engine.channelGetAttribute(player.channel(), audio::Attribute::Volume, volume));
    EXPECT_FLOAT_EQ(volume, 1.0f);
    float before = 1.0f;
    for (int step = 0; step < 4; ++step) {
        play(0.25);
        player.endOfTrackTick();
        ASSERT_EQ(started.count(), 1);
        ASSERT_TRUE(engine.channelGetAttribute(player.channel(), audio::Attribute::Volume, volume));
        EXPECT_LT(volume, before) << "step " << step;
        before = volume;
    }
    EXPECT_LT(volume, 0.2f);
    // At the end the next row starts at full volume.
    play(0.2);
    player.endOfTrackTick();
    ASSERT_EQ(started.count(), 2);
    EXPECT_EQ(list.CurrentSong, 1);
    ASSERT_TRUE(engine.channelGetAttribute(player.channel(), audio::Attribute::Volume, volume));
    EXPECT_FLOAT_EQ(volume, 1.0f);
}

TEST_F(PulledPlayerTest, TheEndTickComesSeldomFarFromTheEndAndOftenNearItOrAfterASeek) {
    list.AddFile(wav("a.wav", 8));
    list.FadingTime = 1000;
    player.playRow(0);
    const struct {
        double play; // seconds played before the tick
        int period;  // the tick's period after it
    } steps[] = {
        {0.5, Player::kFarFromEndTickMs}, // 6.5 s before the fade-out
        {2.0, Player::kFarFromEndTickMs}, // 4.5 s before it
        {1.6, Player::kEndOfTrackTickMs}, // 2.9 s before it
        {1.0, Player::kEndOfTrackTickMs}, // in the last seconds
    };
    EXPECT_EQ(player.endOfTrackTickMs(), Player::kEndOfTrackTickMs); // a new item
    for (const auto& step : steps) {
        play(step.play);
        player.endOfTrackTick();
        EXPECT_EQ(player.endOfTrackTickMs(), step.period) << player.positionMs();
    }
    // A seek back to the start: at once the near period, the far one after
    // the next tick.
    player.seekTo(player.progressScale().toBar(
        std::int64_t(engine.channelSeconds2Bytes(player.channel(), 1.0))));
    EXPECT_EQ(player.endOfTrackTickMs(), Player::kEndOfTrackTickMs);
    player.endOfTrackTick();
    EXPECT_EQ(player.endOfTrackTickMs(), Player::kFarFromEndTickMs) << player.positionMs();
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
    EXPECT_TRUE(qtWaitFor([&] { return player.state() == PlayState::Playing; }));
    EXPECT_NEAR(double(player.fallbackPlayer().durationMs()), 1000.0, 100.0);
    player.pauseResume();
    EXPECT_TRUE(qtWaitFor([&] { return player.state() == PlayState::Paused; }));
    player.stop();
    EXPECT_TRUE(qtWaitFor([&] { return player.state() == PlayState::Stopped; }));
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

// The DSP plug-in on every new channel: Debian's LADSPA amplifier at gain
// 0.5 halves a sine; a switch while playing leaves one entry on the channel
// (the old one is removed, not left to pass the sound through); none plays
// the next channel untouched.
TEST_F(PulledPlayerTest, TheDspPluginRunsOnEveryNewChannelAndASwitchLeavesOneEntry) {
    const char* ampFile = "/usr/lib/ladspa/amp.so";
    if (!std::filesystem::exists(ampFile)) GTEST_SKIP() << "ladspa-sdk";
    auto& host = player.dspHost();
    auto startAmp = [&](float gain) {
        const std::uint32_t amp = host.load(ampFile);
        EXPECT_TRUE(host.start(amp, 0)); // amp_mono, run once per channel
        EXPECT_TRUE(host.setControl(amp, 0, gain));
        return amp;
    };
    auto peak = [&](double seconds) {
        float most = 0;
        for (float v : output->pull(std::size_t(seconds * 44100)))
            most = std::max(most, std::fabs(v));
        return most;
    };
    list.AddFile(wav("a.wav", 5));
    list.AddFile(wav("b.wav", 5));

    const std::uint32_t half = startAmp(0.5f);
    player.setDspPlugin(half);
    player.playRow(0);
    EXPECT_NEAR(peak(0.5), 0.25f, 0.01f);

    // Another plug-in while playing: the first one's entry goes.
    const std::uint32_t firstEntry = player.dspEntry();
    ASSERT_NE(firstEntry, 0u);
    host.freeDSP(half);
    const std::uint32_t quarter = startAmp(0.25f);
    player.setDspPlugin(quarter);
    EXPECT_NE(player.dspEntry(), firstEntry);
    EXPECT_FALSE(engine.channelRemoveFX(player.channel(), firstEntry)) << "the old entry stayed";
    peak(0.6); // what the playback buffer already held before the switch
    EXPECT_NEAR(peak(0.5), 0.125f, 0.01f);

    // The next channel gets the plug-in too; after "none" the sound is untouched.
    player.playRow(1);
    EXPECT_NEAR(peak(0.5), 0.125f, 0.01f);
    host.freeDSP(quarter);
    player.setDspPlugin(0);
    EXPECT_EQ(player.dspEntry(), 0u);
    player.playRow(0);
    EXPECT_NEAR(peak(0.5), 0.5f, 0.01f);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
