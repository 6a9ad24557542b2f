// The last-resort player through GStreamer with a fake sink.

#include "Fixtures.h"

#include "audio/lastresort/LastResortPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace audio;
using namespace audio::test;
using namespace std::chrono_literals;

TEST(LastResortPlayer, PlaysPausesSeeksAndEnds) {
    if (!LastResortPlayer::available()) GTEST_SKIP() << "no GStreamer";
    TempDir dir;
    const std::string wav = dir.file("a.wav");
    writeWav(wav, 44100, 2, 44100 * 3, sine(440, 0.5, 44100));
    LastResortPlayer player("fakesink sync=true");
    EXPECT_FALSE(player.active());
    EXPECT_FALSE(player.play()); // nothing rendered
    ASSERT_TRUE(player.renderFile(wav));
    EXPECT_TRUE(player.active());
    EXPECT_EQ(player.state(), LastResortPlayer::State::Stopped);
    EXPECT_NEAR(double(player.durationMs()), 3000.0, 50.0);
    EXPECT_TRUE(player.setBalance(-10000));
    EXPECT_EQ(player.balance(), -10000);
    ASSERT_TRUE(player.play());
    EXPECT_EQ(player.state(), LastResortPlayer::State::Playing);
    ASSERT_TRUE(player.pause());
    EXPECT_EQ(player.state(), LastResortPlayer::State::Paused);
    ASSERT_TRUE(player.setPositionSeconds(2));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(player.positionSeconds(), 2);
    ASSERT_TRUE(player.play());
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!player.ended() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(player.ended());
    EXPECT_GE(player.positionSeconds(), int(player.durationMs() / 1000));
    ASSERT_TRUE(player.stop());
    EXPECT_EQ(player.state(), LastResortPlayer::State::Stopped);
    player.clear();
    EXPECT_EQ(player.durationMs(), 0);
}

TEST(LastResortPlayer, RefusesWhatItCannotPlay) {
    if (!LastResortPlayer::available()) GTEST_SKIP() << "no GStreamer";
    TempDir dir;
    writeBytes(dir.file("junk.ofr"), std::string(4096, '\x13'));
    LastResortPlayer player("fakesink");
    EXPECT_FALSE(player.renderFile(dir.file("junk.ofr"), 3000));
    EXPECT_FALSE(player.renderFile(dir.file("missing.wav"), 3000));
    EXPECT_FALSE(player.play());
    EXPECT_EQ(player.state(), LastResortPlayer::State::Stopped);
}
