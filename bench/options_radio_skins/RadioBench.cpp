// The radio's figures on loopback (not a test):
// - a station that sends a 64 KB burst and then 128 kbit/s in real time:
//   the time from Connect until the worker hands the stream over (the buffer
//   wait, which ends above 75 % of the 256 KB buffer), and from then until
//   the first sound is heard (the position moves);
// - a server that accepts and never answers: the UI thread's longest wait
//   between the ticks of a 5 ms timer while the connect runs to its limit.
//   SDL_AUDIODRIVER=dummy options_radio_bench

#include "audio/Fixtures.h"
#include "audio_net/LoopbackServer.h"
#include "options/radio/RadioConnection.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace velmora::options::radio;
using nettest::LoopbackServer;

namespace {

std::string mp3;

void serve(const std::string& head, int fd, LoopbackServer& server) {
    if (nettest::requestPath(head) != "/live") {
        server.idle(4000); // never answers
        return;
    }
    if (!LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                  "icy-name: Bench FM\r\nicy-br: 128\r\n\r\n"))
        return;
    // A burst as a station's server sends, then real time: 16000 bytes a second.
    std::size_t at = 0;
    auto piece = [&](std::size_t n) {
        std::string out;
        while (out.size() < n) {
            const std::size_t take = std::min(n - out.size(), mp3.size() - at);
            out.append(mp3, at, take);
            at = (at + take) % mp3.size();
        }
        return LoopbackServer::send(fd, out);
    };
    if (!piece(65536)) return;
    while (!server.stopping() && piece(1600))
        server.idle(100);
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QCoreApplication app(argc, argv);
    {
        velmora::test::TempDir dir("velmora-radio-bench");
        const std::string wav = (dir.path() / "s.wav").string();
        const std::string out = (dir.path() / "s.mp3").string();
        audio::test::writeWav(wav, 44100, 2, 20 * 44100, audio::test::sine(440, 0.5, 44100));
        if (!audio::test::ffmpeg(wav, out, {"-c:a", "libmp3lame", "-b:a", "128k"})) {
            std::fprintf(stderr, "ffmpeg could not make the sound\n");
            return 1;
        }
        mp3 = audio::test::readBytes(out);
    }
    LoopbackServer server(&serve);
    audio::Engine engine;
    if (!engine.init(-1, 44100)) return 1;
    engine.setConfig(audio::ConfigOption::NetPrebuf, 0);
    engine.setConfig(audio::ConfigOption::NetOpenLimit, 3000);

    {
        RadioConnection radio(engine);
        QElapsedTimer clock;
        qint64 readyMs = -1;
        QObject::connect(&radio, &RadioConnection::streamReady, &app,
                         [&] { readyMs = clock.elapsed(); });
        clock.start();
        radio.start(server.url("/live"));
        if (!waitFor([&] { return readyMs >= 0; }, 30000)) {
            std::fprintf(stderr, "the station never became ready\n");
            return 1;
        }
        // Played as the player plays it: through a tempo stream (which frees
        // the station with it).
        const audio::Handle stream =
            engine.tempoCreate(radio.takeStream(), audio::ChannelFlags::FxFreeSource);
        engine.channelPlay(stream, false);
        waitFor([&] { return engine.channelGetPosition(stream) > 0; }, 5000);
        const qint64 soundMs = clock.elapsed();
        std::printf("station at 128 kbit/s: buffer wait (above 75 %% of 256 KB) %lld ms, first "
                    "sound %lld ms after Connect, %lld ms after the wait\n",
                    (long long)readyMs, (long long)soundMs, (long long)(soundMs - readyMs));
        engine.streamFree(stream);
    }
    {
        RadioConnection radio(engine);
        bool finished = false;
        QObject::connect(&radio, &RadioConnection::finished, &app, [&] { finished = true; });
        QElapsedTimer gap, clock;
        qint64 longest = 0;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, &app,
                         [&] { longest = std::max(longest, gap.restart()); });
        gap.start();
        clock.start();
        probe.start();
        radio.start(server.url("/dead"));
        waitFor([&] { return finished; }, 10000);
        std::printf("dead server: the connect gave up after %lld ms; the UI thread's longest "
                    "wait between 5 ms ticks %lld ms\n",
                    (long long)clock.elapsed(), (long long)longest);
    }
    engine.free();
    return 0;
}
