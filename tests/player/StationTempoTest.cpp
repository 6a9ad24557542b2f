// A station (a network stream from a loopback server) played by the player
// through its tempo stream, on an output the test pulls: tempo, pitch and
// rate change what is heard as on a file, a download that falls behind
// stalls the sound instead of ending it, the station's headers and title
// are read through the player's channel, and freeing it while it plays
// ends the download at once.

#include "audio/Fixtures.h"
#include "audio/net/Icy.h"
#include "audio/output/NullOutput.h"
#include "audio_net/LoopbackServer.h"
#include "player/Player.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

using namespace velmora;
using nettest::LoopbackServer;
using velmora::player::Player;
using velmora::player::PlayState;

namespace {

constexpr std::uint32_t kRate = 44100;

// Six seconds of a 1 kHz MP3 sine at 128 kbit/s, made once.
const std::string& toneMp3() {
    static const std::string bytes = [] {
        test::TempDir dir("velmora-station-tempo");
        const std::string wav = (dir.path() / "t.wav").string();
        const std::string mp3 = (dir.path() / "t.mp3").string();
        audio::test::writeWav(wav, kRate, 2, 6 * kRate, audio::test::sine(1000, 0.5, kRate));
        if (!audio::test::ffmpeg(wav, mp3, {"-c:a", "libmp3lame", "-b:a", "128k"}))
            return std::string();
        return audio::test::readBytes(mp3);
    }();
    return bytes;
}

// The frequency of the left channel of stereo frames, from its rising zero
// crossings.
double frequencyOf(const std::vector<float>& frames) {
    int rising = 0;
    for (std::size_t i = 2; i < frames.size(); i += 2)
        if (frames[i - 2] < 0.0f && frames[i] >= 0.0f) ++rising;
    return double(rising) / (double(frames.size() / 2) / kRate);
}

float peakOf(const std::vector<float>& frames) {
    float most = 0;
    for (float v : frames)
        most = std::max(most, std::fabs(v));
    return most;
}

class StationTempo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(toneMp3().empty()) << "ffmpeg could not make the MP3 fixture";
        auto null = std::make_unique<audio::NullOutput>();
        output = null.get();
        ASSERT_TRUE(engine.initWithOutput(std::move(null), kRate));
        engine.setConfig(audio::ConfigOption::NetPrebuf, 0);
        engine.setConfig(audio::ConfigOption::NetOpenLimit, 3000);
    }
    void TearDown() override {
        gate = true;
        player.release();
        engine.free();
    }

    void serve(const std::string& head, int fd, LoopbackServer& s) {
        const std::string path = nettest::requestPath(head);
        const std::string& mp3 = toneMp3();
        if (path == "/tone") {
            LoopbackServer::send(fd,
                                 "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                 "icy-name: Tone FM\r\nicy-metaint: 8192\r\n\r\n" +
                                     nettest::withMetadata(mp3, 8192, "StreamTitle='Tone;Title';"));
        } else if (path == "/gated") {
            // Two seconds of sound, then nothing until the test opens the gate.
            const std::size_t first = 32000;
            LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" +
                                         mp3.substr(0, first));
            while (!gate && !s.stopping())
                s.idle(5);
            LoopbackServer::send(fd, mp3.substr(first));
        } else if (path == "/live") {
            // An endless station, a little faster than real time.
            if (!LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n"))
                return;
            for (std::size_t at = 0; !s.stopping(); at = (at + 4096) % (mp3.size() - 4096)) {
                if (!LoopbackServer::send(fd, mp3.substr(at, 4096))) break;
                s.idle(20);
            }
            if (!s.stopping()) peerGone = true;
        }
    }

    // Opens a station as the radio worker does (a decoding channel) and
    // hands it to the player.
    bool playStation(const std::string& path) {
        const audio::Handle stream =
            engine.streamCreateURL(server.url(path), 0, audio::ChannelFlags::StreamDecode, {});
        if (stream == 0) return false;
        player.playStream(stream);
        return player.channel() != 0;
    }
    bool downloadEnded() {
        return test::waitFor([&] {
            return engine.streamGetFilePosition(player.channel(), audio::FilePosition::Connected) ==
                   0;
        });
    }
    std::vector<float> play(double seconds) { return output->pull(std::size_t(seconds * kRate)); }

    std::atomic<bool> gate{false};
    std::atomic<bool> peerGone{false};
    LoopbackServer server{
        [this](const std::string& h, int fd, LoopbackServer& s) { serve(h, fd, s); }};
    audio::NullOutput* output = nullptr;
    audio::Engine engine;
    Player player{engine, "fakesink sync=true"};
};

} // namespace

TEST_F(StationTempo, TempoPitchAndRateActOnAStationAsOnAFile) {
    struct Case {
        int tempo, pitch, rate;
        double hz;      // the tone heard
        double advance; // seconds of the station per second heard
    };
    const Case cases[] = {
        {0, 12, 0, 2000, 1.0},    // an octave up, at the same speed
        {50, 0, 0, 1000, 1.5},    // faster, at the same pitch
        {0, 0, 88200, 2000, 2.0}, // twice the rate: both
        {0, 0, 0, 1000, 1.0},     // neutral: the station as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "tempo " << c.tempo << " pitch " << c.pitch << " rate " << c.rate);
        player.setTempo(c.tempo);
        player.setPitch(c.pitch);
        ASSERT_TRUE(playStation("/tone"));
        ASSERT_TRUE(downloadEnded());
        if (c.rate) player.setSampleRate(c.rate);
        EXPECT_EQ(player.state(), PlayState::Playing);
        play(0.8); // what the buffer held before the rate, and SoundTouch's start
        const long long before = player.positionMs();
        const std::vector<float> heard = play(1.0);
        const double advance = double(player.positionMs() - before) / 1000.0;
        EXPECT_NEAR(frequencyOf(heard), c.hz, c.hz * 0.03);
        EXPECT_NEAR(advance, c.advance, 0.1);
        EXPECT_GT(peakOf(heard), 0.3f);
    }
    // The station's header and its title are read through the player's channel.
    const auto headers = engine.channelGetTags(player.channel(), audio::TagType::Http);
    ASSERT_TRUE(headers);
    EXPECT_NE(headers->find("Tone FM"), std::string::npos);
    const auto meta = engine.channelGetTags(player.channel(), audio::TagType::Meta);
    ASSERT_TRUE(meta);
    EXPECT_EQ(audio::net::streamTitleOf(*meta), "Tone;Title");
}

TEST_F(StationTempo, ADownloadThatFallsBehindStallsTheSoundAndItGoesOnWhenDataComes) {
    player.setPitch(12);
    ASSERT_TRUE(playStation("/gated"));
    play(3.0); // past the two seconds that came
    EXPECT_EQ(engine.channelIsActive(player.channel()), audio::ActiveState::Stalled)
        << "a download that is behind is no end of the station";
    EXPECT_EQ(player.state(), PlayState::Playing);
    EXPECT_LT(peakOf(play(0.2)), 0.01f) << "nothing to play yet";

    gate = true;
    ASSERT_TRUE(downloadEnded());
    play(0.3);
    const std::vector<float> heard = play(1.0);
    EXPECT_EQ(engine.channelIsActive(player.channel()), audio::ActiveState::Playing);
    EXPECT_GT(peakOf(heard), 0.3f);
    EXPECT_NEAR(frequencyOf(heard), 2000.0, 60.0);
}

// What every row's channel gets reaches a station's too: the DSP plug-in
// (Debian's LADSPA amplifier at gain 0.5 halves the tone), the channel that
// channelOpened names (the equalizer's effects go there), the level meters
// and the visuals' spectrum, all after the pitch change.
TEST_F(StationTempo, TheDspPluginLevelsAndSpectrumActOnAStationAfterItsPitch) {
    const char* ampFile = "/usr/lib/ladspa/amp.so";
    if (!std::filesystem::exists(ampFile)) GTEST_SKIP() << "ladspa-sdk";
    auto& host = player.dspHost();
    const std::uint32_t amp = host.load(ampFile);
    ASSERT_TRUE(host.start(amp, 0));
    ASSERT_TRUE(host.setControl(amp, 0, 0.5f));
    player.setDspPlugin(amp);
    std::uint32_t opened = 0;
    QObject::connect(&player, &Player::channelOpened, [&](std::uint32_t c) { opened = c; });
    player.setPitch(12);
    ASSERT_TRUE(playStation("/tone"));
    EXPECT_EQ(opened, player.channel());
    ASSERT_TRUE(downloadEnded());
    play(0.5);
    const std::vector<float> heard = play(0.5);
    EXPECT_NEAR(peakOf(heard), 0.25f, 0.03f);
    EXPECT_NEAR(frequencyOf(heard), 2000.0, 60.0);
    const std::uint32_t level = engine.channelGetLevel(player.channel());
    EXPECT_NEAR(double(level & 0xffff) / 32768.0, 0.25, 0.03);
    float fft[512] = {};
    ASSERT_NE(engine.channelGetData(player.channel(), fft, audio::DataRequest::Fft1024),
              audio::kBadData);
    const int loudest = int(std::max_element(fft + 1, fft + 512) - fft);
    EXPECT_NEAR(loudest, 2000.0 * 1024 / kRate, 1.5) << "the spectrum's peak is at 2 kHz";
    host.freeDSP(amp);
}

TEST_F(StationTempo, FreeingAPlayingStationEndsItsDownloadAtOnce) {
    player.setTempo(25);
    ASSERT_TRUE(playStation("/live"));
    EXPECT_GT(peakOf(play(0.5)), 0.3f);
    const std::uint32_t channel = player.channel();
    const auto start = std::chrono::steady_clock::now();
    player.release(); // what Connect, a new row and closing do first
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(engine.channelIsActive(channel), audio::ActiveState::Stopped);
    EXPECT_TRUE(test::waitFor([&] { return peerGone.load(); }, std::chrono::milliseconds(2000)))
        << "the server still sends";
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
