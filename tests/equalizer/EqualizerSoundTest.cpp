// What the equalizer's stored settings do to the sound of a new channel, in
// what SDL's disk driver actually played: a 1 kHz + 8 kHz two-tone through
// the player, with band 6 (1 kHz) and the gain stored at their tops and no
// slider moved.

#include "equalizer/ui/EqualizerWindow.h"

#include "audio/Fixtures.h"
#include "equalizer/EqualizerTestSupport.h"
#include "player/Player.h"
#include "playlist/Playlist.h"
#include "support/QtWait.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace velmora;
using equalizer::test::db;
using equalizer::test::toneAmplitude;

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr double kToneAmplitude = 0.02; // below the compressor's threshold, boosted too

// Plays the two-tone file once with the equalizer made from `config` and
// returns the 1 kHz and 8 kHz amplitudes heard 0.3 s after the sound began.
std::pair<double, double> playTwoTone(const std::string& config) {
    audio::test::TempDir dir;
    const std::string out = dir.file("played.raw");
    // Paced in real time: the device writes nothing faster than it plays.
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ::unsetenv("SDL_DISKAUDIODELAY");
    const std::string wav = dir.file("two-tone.wav");
    const auto low = audio::test::sine(1000, kToneAmplitude, kRate);
    const auto high = audio::test::sine(8000, kToneAmplitude, kRate);
    audio::test::writeWav(wav, kRate, 2, kRate * 6 / 10,
                          [&](std::uint64_t f, unsigned c) { return low(f, c) + high(f, c); });
    {
        audio::Engine engine;
        EXPECT_TRUE(engine.init(-1, kRate));
        playlist::Playlist list;
        player::Player player(engine, "fakesink sync=true");
        player.setPlaylist(&list);
        EqualizerWindow window(equalizer::test::configOf(config), &player);
        list.AddFile(wav);
        player.playRow(0);
        EXPECT_NE(player.channel(), 0u);
        EXPECT_TRUE(test::qtWaitFor([&] {
            return engine.channelIsActive(player.channel()) == audio::ActiveState::Stopped;
        }));
        player.release();
        engine.free();
    }
    const std::vector<float> played = audio::test::readFloats(out);
    std::size_t start = 0;
    while (start < played.size() && played[start] == 0.0f)
        ++start;
    const std::size_t first = start / 2 + kRate * 3 / 10, frames = kRate / 10;
    EXPECT_GE(played.size() / 2, first + frames);
    if (played.size() / 2 < first + frames) return {0, 0};
    return {toneAmplitude(played, 1000, kRate, first, frames),
            toneAmplitude(played, 8000, kRate, first, frames)};
}

TEST(EqualizerSound, StoredBandAndGainAreHeardOnANewChannel) {
    // Off: the file as it is.
    const auto [offLow, offHigh] = playTwoTone("[EQGen]\nOnOff=Off\n[Eq]\nBar6=-15\nGain=-12\n");
    EXPECT_NEAR(db(offLow / kToneAmplitude), 0.0, 0.3);
    EXPECT_NEAR(db(offHigh / kToneAmplitude), 0.0, 0.3);
    // On: +5 dB at 1 kHz from the band, +6 dB on both from the gain.
    const auto [low, high] = playTwoTone("[Eq]\nBar6=-15\nGain=-12\n");
    EXPECT_NEAR(db(low / kToneAmplitude), 11.0, 0.5);
    EXPECT_NEAR(db(high / kToneAmplitude), 6.0, 0.5);
}

} // namespace
