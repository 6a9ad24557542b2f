// How soon a move of the equalizer's gain slider is heard: the player plays a
// steady 1 kHz tone through the equalizer window to SDL's disk driver (paced
// in real time); after a second the gain slider is set from the middle to
// the top (+6 dB) by a scripted setValue. The disk file's length at that
// moment is what has been played so far; the first millisecond of the file
// after it that is 1 dB louder is where the change is heard. Prints JSON:
// the output buffer (ms), the delay until the change is heard and until it
// has settled (within 0.5 dB of +6 dB), and the goal (buffer + 15 ms).
//
//   QT_QPA_PLATFORM=offscreen equalizer_latency_bench [RUNS]

#include "audio/DecoderChain.h"
#include "common/ConfigTable.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "player/Player.h"
#include "playlist/Playlist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace velmora;

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr double kAmplitude = 0.02;

void writeToneWav(const std::string& path, double seconds) {
    const std::uint32_t frames = std::uint32_t(seconds * kRate);
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 4);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(frames * 4);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const auto s =
            std::int16_t(std::lrint(kAmplitude * 32767 * std::sin(2 * M_PI * 1000.0 * f / kRate)));
        u16(std::uint16_t(s));
        u16(std::uint16_t(s));
    }
}

void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::vector<float> readFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// Peak of the left channel over 1 ms from frame `at`.
double peakAt(const std::vector<float>& stereo, std::size_t at) {
    double peak = 0;
    for (std::size_t f = at; f < at + kRate / 1000 && f * 2 < stereo.size(); ++f)
        peak = std::max(peak, double(std::fabs(stereo[f * 2])));
    return peak;
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QApplication app(argc, argv);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velmora-eq-latency-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string wav = (dir / "tone.wav").string(), out = (dir / "played.raw").string();
    writeToneWav(wav, 3.0);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ::unsetenv("SDL_DISKAUDIODELAY"); // paced in real time, as a sound card plays

    for (int run = 0; run < runs; ++run) {
        std::uint32_t bufferMs = 0;
        std::size_t calledAt = 0;
        {
            audio::Engine engine;
            if (!engine.init(-1, kRate)) {
                std::fprintf(stderr, "no output\n");
                return 1;
            }
            bufferMs = engine.getConfig(audio::ConfigOption::Buffer);
            playlist::Playlist list;
            player::Player player(engine, "fakesink sync=true");
            player.setPlaylist(&list);
            EqualizerWindow window(ConfigReader(ProfileFile(), ScreenSize{1024, 768}), &player);
            list.AddFile(wav);
            player.playRow(0);
            runFor(1000);
            struct stat st {};
            ::stat(out.c_str(), &st);
            calledAt = std::size_t(st.st_size) / 8; // float stereo frames played so far
            window.GainTrack->setValue(-12);        // +6 dB
            runFor(1500);
            player.release();
            engine.free();
        }
        const std::vector<float> played = readFloats(out);
        const double before = peakAt(played, calledAt > kRate / 10 ? calledAt - kRate / 10 : 0);
        std::size_t heard = 0, settled = 0;
        for (std::size_t f = calledAt; f * 2 < played.size(); f += kRate / 1000) {
            const double p = peakAt(played, f);
            if (!heard && p > before * std::pow(10.0, 1.0 / 20)) heard = f;
            if (!settled && p > before * std::pow(10.0, 5.5 / 20)) settled = f;
            if (heard && settled) break;
        }
        const auto ms = [&](std::size_t f) {
            return f ? double(f - calledAt) * 1000.0 / kRate : -1.0;
        };
        std::printf(
            "{\"run\":%d,\"buffer_ms\":%u,\"heard_after_ms\":%.1f,\"settled_after_ms\":%.1f,"
            "\"goal_ms\":%u}\n",
            run + 1, bufferMs, ms(heard), ms(settled), bufferMs + 15);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
