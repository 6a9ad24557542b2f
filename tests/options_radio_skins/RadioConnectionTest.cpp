// The radio worker on a real engine against loopback servers: a station, a
// proxy, servers that refuse, never answer, stall or lie about their length,
// and a real Icecast 2 server. The UI thread's event loop runs throughout,
// and a timer on it measures the longest gap between its ticks: the worker
// reports only by queued signals, so the gap stays short however the server
// behaves.

#include "options/radio/RadioConnection.h"
#include "../audio/Fixtures.h"
#include "../audio_net/IcecastFixture.h"
#include "../audio_net/LoopbackServer.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "support/UiGapProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

using namespace velmora::options::radio;
using icetest::Icecast;
using nettest::LoopbackServer;

namespace {

// Three seconds of a 128 kbit/s MP3 sine, made once.
const std::string& mp3() {
    // Built on the first call and reused after it. When ffmpeg fails the string is empty, which
    // SetUp turns into a failed test instead of letting servers send no audio.
    static const std::string bytes = [] {
        velmora::test::TempDir dir("velmora-radio");
        const std::string wav = (dir.path() / "s.wav").string();
        const std::string mp3File = (dir.path() / "s.mp3").string();
        // 3 * 44100 frames are three seconds. At 128 kbit/s, or 16000 bytes a second, the MP3
        // comes to about 48000 bytes, so the 24000 and 30000 byte cuts in serve() are real
        // truncations.
        audio::test::writeWav(wav, 44100, 2, 3 * 44100, audio::test::sine(440, 0.5, 44100));
        if (!audio::test::ffmpeg(wav, mp3File, {"-c:a", "libmp3lame", "-b:a", "128k"}))
            return std::string();
        // The bytes must be read here, before the folder goes away with the end of the lambda.
        return audio::test::readBytes(mp3File);
    }();
    return bytes;
}

void serve(const std::string& head, int fd, LoopbackServer& server) {
    std::string path = nettest::requestPath(head);
    // A request through the proxy names the whole address.
    if (path.rfind("http://radio.invalid", 0) == 0) path = path.substr(20);
    if (path == "/station") {
        LoopbackServer::send(fd,
                             "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n"
                             "Icy-Name: Loop FM\r\nICY-BR: 128\r\nicy-metaint: 8192\r\n\r\n" +
                                 nettest::withMetadata(mp3(), 8192, "StreamTitle='AC;DC - Song';"));
    } else if (path == "/silent") {
        server.idle(5000); // accepts, never answers
    } else if (path == "/holds") {
        server.idle(150); // holds back its status line, then serves
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + mp3());
    } else if (path == "/stalls") {
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" +
                                     mp3().substr(0, 24000));
        server.idle(9000);
    } else if (path == "/lying") {
        LoopbackServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                 "Content-Length: 5000000\r\n\r\n" +
                                     mp3().substr(0, 30000));
    } else if (path == "/trickle" || path == "/trickle.m3u" || path == "/trickle-sound") {
        // A byte a second: of the status line, of a station playlist after
        // its headers, or of the sound after its headers.
        std::string answer, body;
        if (path == "/trickle") {
            body = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + mp3();
        } else if (path == "/trickle.m3u") {
            answer = "HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl\r\n\r\n";
            body = "#EXTM3U\n" + server.url("/station") + "\n";
        } else {
            answer = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
            body = mp3();
        }
        LoopbackServer::send(fd, answer);
        for (std::size_t at = 0; at < body.size() && !server.stopping(); ++at) {
            if (!LoopbackServer::send(fd, body.substr(at, 1))) break;
            server.idle(1000);
        }
    } else if (path == "/local.m3u") {
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl\r\n\r\n"
                                 "#EXTM3U\nfile:///etc/passwd\n");
    } else {
        LoopbackServer::send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
}

// Plays a stream the worker handed over as the player does: through a tempo
// stream over it, which frees it too.
audio::Handle playThroughTempo(audio::Engine& engine, audio::Handle stream) {
    // With FxFreeSource the source goes when the tempo stream is freed, so callers free only the
    // returned handle and never the one they passed in.
    const audio::Handle tempo = engine.tempoCreate(stream, audio::ChannelFlags::FxFreeSource);
    // Only the non-fatal EXPECT macros work here, since gtest's ASSERT macros need a function that
    // returns void.
    EXPECT_NE(tempo, 0u) << "the worker hands over a decoding channel";
    EXPECT_TRUE(engine.channelPlay(tempo, false));
    return tempo;
}

// Everything one connection produced, in order of arrival. It is filled by the slots in connectTo
// and read after the connection has ended.
struct Outcome {
    std::vector<Report> reports;
    bool ready = false;
    bool finished = false;
    qint64 longestGapMs = 0; // the UI thread's longest stretch without its event loop
    qint64 elapsedMs = 0;

    int last(ReportCode code) const {
        for (auto it = reports.rbegin(); it != reports.rend(); ++it)
            if (it->code == code) return int(it - reports.rbegin());
        return -1;
    }
    // Gives the first report with this code, or null. The pointer leads into `reports`, so it
    // lasts only as long as this Outcome stays alive and unchanged.
    const Report* find(ReportCode code) const {
        for (const Report& r : reports)
            if (r.code == code) return &r;
        return nullptr;
    }
};

class RadioConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the fixture or the engine.
        ASSERT_FALSE(mp3().empty()) << "ffmpeg could not make the MP3 fixture";
        ASSERT_TRUE(engine.init(-1, 44100));
        engine.setConfig(audio::ConfigOption::NetPlaylist, 1);
        engine.setConfig(audio::ConfigOption::NetPrebuf, 0);
        // The time bounds in the tests build on these 1500 ms; change them together.
        engine.setConfig(audio::ConfigOption::NetOpenLimit, 1500);
    }
    void TearDown() override { engine.free(); }

    // Runs one connection to its end with the event loop turning.
    Outcome connectTo(const std::string& address, int limitMs = 10000) {
        // Locals die in reverse order, so `context` goes before `radio`, and `radio` before `out`.
        // That drops the slots first, and nothing emitted while the worker shuts down can reach
        // the captured Outcome.
        Outcome out;
        RadioConnection radio(engine);
        QObject context;
        // With `context` as receiver, a signal emitted on the worker's thread is queued to this
        // one. The slots therefore run only while the event loop turns, and `out` needs no lock.
        QObject::connect(&radio, &RadioConnection::report, &context,
                         [&](int code, int value, const QString& text) {
                             out.reports.push_back({ReportCode(code), value, text.toStdString()});
                         });
        QObject::connect(&radio, &RadioConnection::streamReady, &context, [&] {
            out.ready = true;
            // Taking the stream moves the duty to free it to the test. A zero handle means there
            // was nothing to take and is not stored.
            if (audio::Handle h = radio.takeStream()) streams.push_back(h);
        });
        QObject::connect(&radio, &RadioConnection::finished, &context,
                         [&] { out.finished = true; });
        QElapsedTimer total;
        total.start();
        // The probe has to exist before start(), so that a start that blocks counts as a gap too.
        const velmora::test::UiGapProbe gap;
        EXPECT_TRUE(radio.start(address));
        velmora::test::qtWaitFor([&] { return out.finished; }, std::chrono::milliseconds(limitMs));
        // Both times are taken before the check and before `radio` is destroyed, so they cover the
        // connection and not its teardown.
        out.longestGapMs = gap.longestMs();
        out.elapsedMs = total.elapsed();
        EXPECT_TRUE(out.finished) << address;
        return out;
    }

    audio::Engine engine;
    // Handles collected by every connectTo call of a test; the test frees them before TearDown
    // frees the engine.
    std::vector<audio::Handle> streams;
    LoopbackServer server{&serve};
};

} // namespace

TEST_F(RadioConnectionTest, AStationReportsItsHeadersAndWholeTitleThenPlays) {
    const Outcome o = connectTo(server.url("/station"));
    ASSERT_FALSE(o.reports.empty());
    EXPECT_EQ(o.reports.front().code, ReportCode::Connecting);
    const Report* status = o.find(ReportCode::Status);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text, "HTTP/1.0 200 OK");
    EXPECT_TRUE(o.find(ReportCode::Buffering));
    ASSERT_TRUE(o.find(ReportCode::StationName));
    EXPECT_EQ(o.find(ReportCode::StationName)->text, "Loop FM"); // "Icy-Name:" counts
    ASSERT_TRUE(o.find(ReportCode::Bitrate));
    EXPECT_EQ(o.find(ReportCode::Bitrate)->text, "bitrate: 128"); // so does "ICY-BR:"
    ASSERT_TRUE(o.find(ReportCode::Title));
    // The whole title has to survive, including the part after its inner semicolon.
    EXPECT_EQ(o.find(ReportCode::Title)->text, "AC;DC - Song");
    EXPECT_FALSE(o.find(ReportCode::Failed));
    ASSERT_TRUE(o.ready);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_LT(o.longestGapMs, 100);
    engine.streamFree(playThroughTempo(engine, streams[0]));
}

// Names under .invalid are reserved and never resolve, so the station can be reached only if the
// proxy gets the request and the client does not look the host up itself.
TEST_F(RadioConnectionTest, AStationThroughTheProxyIsAskedThere) {
    LoopbackServer proxy{&serve};
    ASSERT_TRUE(engine.setConfigPtr(audio::ConfigOption::NetProxy,
                                    ("127.0.0.1:" + std::to_string(proxy.port())).c_str()));
    const Outcome o = connectTo("http://radio.invalid/station");
    EXPECT_TRUE(o.ready);
    ASSERT_TRUE(o.find(ReportCode::StationName));
    EXPECT_EQ(o.find(ReportCode::StationName)->text, "Loop FM");
    ASSERT_FALSE(proxy.requests().empty());
    // rfind with position 0 is a prefix test. A proxy request carries the full address in its
    // request line, where a direct one would carry just "/station".
    EXPECT_EQ(proxy.requests()[0].rfind("GET http://radio.invalid/station ", 0), 0u)
        << proxy.requests()[0];
    for (audio::Handle h : streams)
        engine.streamFree(h);
}

TEST_F(RadioConnectionTest, EveryFailedConnectionSaysWhyWithoutHoldingTheUiThread) {
    // A port picked as free has no listener, so the connection is refused at once.
    const std::string refused = "http://127.0.0.1:" + std::to_string(icetest::freePort()) + "/";
    const std::string addresses[] = {refused, server.url("/silent"), server.url("/missing"),
                                     server.url("/local.m3u")};
    for (const std::string& address : addresses) {
        const Outcome o = connectTo(address);
        EXPECT_FALSE(o.ready) << address;
        ASSERT_FALSE(o.reports.empty()) << address;
        // Failed must be the last report, with a code other than zero, because the tab shows that
        // number to the user.
        EXPECT_EQ(o.reports.back().code, ReportCode::Failed) << address;
        EXPECT_NE(o.reports.back().value, 0) << address;
        EXPECT_LT(o.longestGapMs, 100) << address;
        // The open limit plus a second of slack. "/silent" idles for 5000 ms, so waiting for the
        // server to finish would break this bound.
        EXPECT_LT(o.elapsedMs, 1500 + 1000) << address; // within the open limit
    }
}

TEST_F(RadioConnectionTest, AStalledOrLyingDownloadEndsTheWaitAndPlaysWhatCame) {
    struct Case {
        const char* path;
        qint64 atMostMs;
    };
    const Case cases[] = {
        {"/stalls", RadioConnection::kStallMs + 1500}, // stops at about 10 %
        {"/lying", 1500},                              // announces far more than it sends
    };
    for (const Case& c : cases) {
        const Outcome o = connectTo(server.url(c.path));
        EXPECT_TRUE(o.ready) << c.path;
        EXPECT_LT(o.elapsedMs, c.atMostMs) << c.path;
        EXPECT_LT(o.longestGapMs, 100) << c.path;
    }
    // Both cases add their stream to the same list, so they are freed together once the loop is
    // done.
    for (audio::Handle h : streams)
        engine.streamFree(h);
}

TEST_F(RadioConnectionTest, ClosingDuringAConnectNeverHangs) {
    {
        // A second Connect while one runs starts nothing (the server holds
        // its answer back, so the first is still running).
        RadioConnection radio(engine);
        ASSERT_TRUE(radio.start(server.url("/holds")));
        // The refusal must come back while the first connection is still open; the end of this
        // block then destroys `radio` in the middle of that connection.
        EXPECT_FALSE(radio.start(server.url("/holds")));
    }
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer clock;
        clock.start();
        {
            RadioConnection radio(engine);
            ASSERT_TRUE(radio.start(server.url("/holds")));
            // The condition is never true, so this simply turns the event loop for 20 ms and lets
            // the worker get into its connect.
            velmora::test::qtWaitFor([] { return false; }, std::chrono::milliseconds(20));
        } // the destructor cancels and waits
        // Read after the inner block, so the time includes the destructor. The open limit plus 500
        // ms is the most that waiting for the worker may cost.
        EXPECT_LT(clock.elapsed(), 1500 + 500) << round;
    }
}

TEST_F(RadioConnectionTest, ACancelDuringTheOpenOfATricklingServerEndsAtOnce) {
    // However long the engine would wait for the open (here 30 s), a cancel
    // while it waits for the status line, for a station playlist or while
    // the format is being found ends the worker within a second, without a
    // failure report.
    engine.setConfig(audio::ConfigOption::NetOpenLimit, 30000);
    for (const char* path : {"/trickle", "/trickle.m3u", "/trickle-sound"}) {
        const std::size_t asked = server.requests().size();
        auto radio = std::make_unique<RadioConnection>(engine);
        bool failed = false;
        QObject::connect(radio.get(), &RadioConnection::report, [&](int code, int, const QString&) {
            failed = failed || ReportCode(code) == ReportCode::Failed;
        });
        ASSERT_TRUE(radio->start(server.url(path)));
        // The server has the request and sends its first bytes.
        ASSERT_TRUE(velmora::test::qtWaitFor([&] { return server.requests().size() > asked; }));
        velmora::test::qtWaitFor([] { return false; }, std::chrono::milliseconds(1500));
        ASSERT_TRUE(radio->running()) << path << ": the open is still waiting";
        QElapsedTimer clock;
        clock.start();
        radio.reset(); // cancels and waits for the worker
        EXPECT_LT(clock.elapsed(), 1000) << path;
        velmora::test::deliverPostedEvents();
        EXPECT_FALSE(failed) << path;
    }

    // The engine alone: the flag set from another thread ends its open with
    // its own code; set once the stream is open, it changes nothing (the
    // server keeps this connection open).
    auto flag = std::make_shared<std::atomic<bool>>(false);
    std::thread canceller([flag] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        flag->store(true);
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(engine.streamCreateURL(server.url("/trickle"), 0, audio::ChannelFlags::StreamDecode,
                                     {}, flag),
              0u);
    canceller.join();
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::OpenCancelled);
    EXPECT_LT(clock.elapsed(), 500 + 1000);
    flag->store(false);
    const audio::Handle h = engine.streamCreateURL(server.url("/stalls"), 0,
                                                   audio::ChannelFlags::StreamDecode, {}, flag);
    ASSERT_NE(h, 0u);
    flag->store(true);
    velmora::test::qtWaitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(engine.streamGetFilePosition(h, audio::FilePosition::Connected), 1u);
    engine.streamFree(h);
}

TEST_F(RadioConnectionTest, ConnectAndStopCyclesLeaveNoDescriptorsBehind) {
    auto descriptors = [] {
        // The iterator holds a descriptor of its own while it counts. It is there in both counts,
        // so it cancels out.
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    auto cycle = [&] {
        const Outcome o = connectTo(server.url("/station"));
        // A failed ASSERT leaves only this lambda, not the test around it.
        ASSERT_TRUE(o.ready);
        for (audio::Handle h : streams)
            engine.streamFree(playThroughTempo(engine, h));
        // Without this the next cycle would free handles that are already gone.
        streams.clear();
    };
    cycle(); // the first connection sets up what is kept (the resolver, the device)
    const auto before = descriptors();
    for (int round = 0; round < 30; ++round)
        cycle();
    // One descriptor lost per cycle would add 30, so a slack of 2 still shows a leak.
    EXPECT_LE(descriptors(), before + 2);
}

// This test runs on the Icecast fixture and has no connectTo, so it sets up its own engine and
// slots in the same way.
TEST_F(Icecast, TheRadioWorkerPlaysARealStationWithItsTitle) {
    audio::net::NetOptions o;
    o.connectTimeoutMs = 2000;
    ASSERT_TRUE(openWhenLive(o)) << "the mount never came up";
    // Set before the worker connects, so that the first title it reads is already this one.
    ASSERT_TRUE(setTitle("Radio Tab Title"));
    audio::Engine engine;
    ASSERT_TRUE(engine.init(-1, 44100));
    engine.setConfig(audio::ConfigOption::NetPrebuf, 0);
    RadioConnection radio(engine);
    std::vector<Report> reports;
    bool finished = false;
    QObject context;
    QObject::connect(&radio, &RadioConnection::report, &context,
                     [&](int code, int value, const QString& text) {
                         reports.push_back({ReportCode(code), value, text.toStdString()});
                     });
    QObject::connect(&radio, &RadioConnection::finished, &context, [&] { finished = true; });
    ASSERT_TRUE(radio.start(mount()));
    ASSERT_TRUE(velmora::test::qtWaitFor([&] { return finished; }, std::chrono::seconds(20)));
    auto text = [&](ReportCode code) {
        for (const Report& r : reports)
            if (r.code == code) return r.text;
        // A missing report then shows up as readable text in the failed comparison.
        return std::string("(none)");
    };
    // Twelve characters cover the protocol and the status code; the server's reason phrase is left
    // open.
    EXPECT_EQ(text(ReportCode::Status).substr(0, 12), "HTTP/1.0 200");
    EXPECT_EQ(text(ReportCode::StationName), "Velmora Test FM");
    EXPECT_EQ(text(ReportCode::Bitrate), "bitrate: 128");
    EXPECT_EQ(text(ReportCode::Title), "Radio Tab Title");
    // Here the stream is taken after the end of the connection, not in a streamReady slot, so it
    // must still be waiting in the worker.
    const audio::Handle stream = radio.takeStream();
    ASSERT_NE(stream, 0u);
    engine.streamFree(playThroughTempo(engine, stream));
    engine.free();
}

int main(int argc, char** argv) {
    // Qt's event loop and queued signals need an application object, which gtest's stock main
    // would not create.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
