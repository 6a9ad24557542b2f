// The player on a desktop sound server: a real PulseAudio server started by
// the test with one null sink and no microphone (its only source is the
// sink's monitor, which SDL does not list as a capture device). The player
// starts without a word about the missing microphone, and a 1 kHz file it
// plays comes out of the sink's monitor, recorded by parecord, as 1 kHz.

#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "playlist/ui/PlaylistWindow.h"
#include "support/Process.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "ui/Messages.h"

#include <QTest>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// A program started in the background, its output and errors into log.
pid_t spawn(std::vector<std::string> args, const fs::path& log) {
    return test::startProgram(std::move(args), {.in = -1, .out = -1, .log = log});
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PulseAudio server of the test's own: runtime folder, socket and state in a
// temporary folder, no default script (so no hardware and no microphone), one
// null sink. As root it needs no --system: it warns and runs.
class PulseServer {
public:
    explicit PulseServer(const test::TempDir& dir) : dir_(dir) {
        runtime_ = dir / "pulse";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        socket_ = runtime_ / "native";
        ::setenv("PULSE_RUNTIME_PATH", runtime_.c_str(), 1);
        ::setenv("PULSE_STATE_PATH", runtime_.c_str(), 1);
        ::setenv("PULSE_SERVER", ("unix:" + socket_.string()).c_str(), 1);
        // No client may start a server of its own (the user's, say) behind our back.
        const fs::path clientConf = runtime_ / "client.conf";
        std::ofstream(clientConf) << "autospawn = no\n";
        ::setenv("PULSE_CLIENTCONFIG", clientConf.c_str(), 1);
        pid_ =
            spawn({"pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
                   "--disallow-exit", "--disallow-module-loading",
                   "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string(),
                   "--load=module-null-sink sink_name=velmora_test rate=44100 channels=2"},
                  log());
        up_ = pid_ > 0 && test::waitFor(
                              [&] {
                                  return fs::exists(socket_) &&
                                         test::waitProgram(spawn({"pactl", "info"}, log())) == 0;
                              },
                              std::chrono::seconds(10), std::chrono::milliseconds(100));
    }
    ~PulseServer() {
        test::stopProgram(pid_);
        for (const char* name :
             {"PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_SERVER", "PULSE_CLIENTCONFIG"})
            ::unsetenv(name);
    }
    bool up() const { return up_; }
    fs::path log() const { return dir_ / "pulse.log"; }
    std::string monitor() const { return "velmora_test.monitor"; }

private:
    const test::TempDir& dir_;
    fs::path runtime_, socket_;
    pid_t pid_ = -1;
    bool up_ = false;
};

// What a recording of 16-bit mono samples holds, from the first to the last
// loud sample (kLoud below): how long it sounds (without the
// dropouts inside), its frequency while it sounds and its dropouts (runs of
// at least four samples of silence, which a 1 kHz sine never has). The
// frequency is taken between the first and the last rising zero crossing of
// each stretch between dropouts, so a dropout does not bend it.
struct Heard {
    double seconds = 0;
    double frequency = 0;
    double dropoutSeconds = 0;
    double longestDropoutSeconds = 0;
};

// A sample that belongs to the tone. The equalizer is on by default and its
// gain stage compresses the -3 dB tone to about -15 dB, so "loud" is set well
// below that and far above the silence around it.
constexpr int kLoud = 2048; // -24 dB of full scale

Heard analyse(const std::vector<std::int16_t>& s, int rate) {
    Heard h;
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(int(s[i])) > kLoud) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= last) return h;
    std::size_t quiet = 0, dropped = 0, longest = 0;
    // Rising crossings of the current stretch, and the sums over finished ones.
    std::size_t stretchFirst = 0, stretchLast = 0, stretchCrossings = 0;
    double cycles = 0, cycleSamples = 0;
    const auto endStretch = [&] {
        if (stretchCrossings >= 2) {
            cycles += double(stretchCrossings - 1);
            cycleSamples += double(stretchLast - stretchFirst);
        }
        stretchCrossings = 0;
    };
    for (std::size_t i = first + 1; i <= last; ++i) {
        if (std::abs(int(s[i])) < 64) {
            ++quiet;
        } else {
            if (quiet >= 4) {
                dropped += quiet;
                longest = std::max(longest, quiet);
                endStretch();
            }
            quiet = 0;
        }
        // A crossing in a dropout's silence is none.
        if (quiet < 4 && s[i - 1] < 0 && s[i] >= 0) {
            if (stretchCrossings++ == 0) stretchFirst = i;
            stretchLast = i;
        }
    }
    endStretch();
    h.seconds = double(last - first - dropped) / rate;
    h.frequency = cycleSamples > 0 ? cycles * rate / cycleSamples : 0;
    h.dropoutSeconds = double(dropped) / rate;
    h.longestDropoutSeconds = double(longest) / rate;
    return h;
}

std::vector<std::int16_t> readSamples(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// How long the recording has run on after its last loud sample (0 while nothing loud has come yet).
double quietTailSeconds(const std::vector<std::int16_t>& s) {
    for (std::size_t i = s.size(); i-- > 0;)
        if (std::abs(int(s[i])) > kLoud) return double(s.size() - 1 - i) / 44100.0;
    return 0;
}

} // namespace

TEST(DesktopSoundServer, NoMicrophoneStartsQuietlyAndA1kHzFilePlaysAs1kHz) {
    test::TempDir dir("velmora-pulse");
    PulseServer server(dir);
    if (!server.up()) GTEST_SKIP() << "PulseAudio did not start: " << readText(server.log());
    ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);

    const fs::path tone = dir / "tone.wav";
    ASSERT_EQ(test::waitProgram(spawn({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                                       tone.string(), "synth", "2", "sine", "1000", "vol", "0.7"},
                                      dir / "sox.log")),
              0);

    std::vector<QString> shown;
    ui::setMessagePresenter([&](QMessageBox::Icon, const QString& m) { shown.push_back(m); });
    {
        app::ProgramWindows windows({}, dir.path());
        MainWindow& f = windows.mainWindow();
        // No microphone: no box at start, the recorder says why on its button.
        EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
        ASSERT_TRUE(windows.engine().isInitialised());
        EXPECT_TRUE(f.btnRec->toolTip().contains("Cannot start default recording device"))
            << f.btnRec->toolTip().toStdString();
        EXPECT_FALSE(f.cbInputs->isEnabled());
        // Pressing Record tells, and records nothing.
        f.btnRecClick();
        EXPECT_EQ(shown, std::vector<QString>{"Cannot start default recording device!"});
        EXPECT_EQ(f.recordChannel, 0u);
        EXPECT_TRUE(f.btnRec->isVisibleTo(&f));

        const fs::path recording = dir / "heard.raw";
        const pid_t recorder =
            spawn({"parecord", "--raw", "--device=" + server.monitor(), "--format=s16le",
                   "--rate=44100", "--channels=1", "--latency-msec=20", recording.string()},
                  dir / "parecord.log");
        ASSERT_GT(recorder, 0);
        // The monitor sends silence from the start: once some has arrived
        // the recording runs, and the whole tone will be in it.
        ASSERT_TRUE(test::qtWaitFor(
            [&] {
                std::error_code ec;
                return fs::file_size(recording, ec) > 0 && !ec;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(10)))
            << readText(dir / "parecord.log");

        PlaylistWindow& pl = *windows.instances().playlist;
        pl.AddFile(QString::fromStdString(tone.string()));
        pl.playlist().CurrentSong = 0;
        f.player().playRow(0);
        ASSERT_NE(f.player().channel(), 0u);
        EXPECT_FALSE(f.player().usingFallback());
        // Two seconds of sound, then the channel stops by itself.
        const bool ended = test::qtWaitFor(
            [&] {
                return windows.engine().channelIsActive(f.player().channel()) !=
                       audio::ActiveState::Playing;
            },
            std::chrono::seconds(8), std::chrono::milliseconds(10));
        // What the server still holds reaches the monitor: wait until the
        // recording has a quarter of a second of quiet after the last loud
        // sample (a dropout inside the tone is far shorter).
        EXPECT_TRUE(
            test::qtWaitFor([&] { return quietTailSeconds(readSamples(recording)) >= 0.25; },
                            std::chrono::seconds(5), std::chrono::milliseconds(20)))
            << "the end of the tone did not reach the monitor";
        test::stopProgram(recorder);
        EXPECT_TRUE(ended) << "playback did not end within 8 s";

        const Heard heard = analyse(readSamples(recording), 44100);
        std::printf("heard %.3f s at %.1f Hz, dropouts %.3f s (longest %.3f s)\n", heard.seconds,
                    heard.frequency, heard.dropoutSeconds, heard.longestDropoutSeconds);
        EXPECT_NEAR(heard.frequency, 1000.0, 2.0);
        EXPECT_NEAR(heard.seconds, 2.0, 0.1);
        // A loaded machine may drop a device period or two (10-25 ms) of the
        // small output buffer; a stalled output would lose far more.
        EXPECT_LT(heard.longestDropoutSeconds, 0.25);
    }
    ui::setMessagePresenter({});
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}
