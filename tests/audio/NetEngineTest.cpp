// Network streams as engine channels, against a loopback HTTP server that
// serves an MP3 file made by lame: plain HTTP with a length, a station with
// ICY headers and inline titles, a playlist, and the error cases.

#include "../audio_net/LoopbackServer.h"
#include "RecordFixture.h"
#include "audio/encode/WavWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using audio::Engine;
using audio::Handle;
using nettest::LoopbackServer;

// Keeps the directory along with the data, because one test decodes song.mp3 from disk again to
// get its reference.
struct Song {
    enctest::TempDir dir;
    std::vector<float> pcm;
    std::string mp3;
};

// Two seconds of the test music as a 128 kbit/s MP3 (made once).
const Song* song() {
    // A local static is initialised once, even when several threads arrive together. A failure is
    // remembered as well: the result stays null and each test skips. The request handler uses the
    // pointer unchecked, so a test must check song() before it opens an address.
    static Song* made = [] {
        auto* s = new Song;
        s->pcm = enctest::music(2.0);
        const auto wav = s->dir.path() / "song.wav";
        const auto mp3 = s->dir.path() / "song.mp3";
        audio::encode::WaveFormat f;
        f.tag = audio::encode::WAVE_FORMAT_IEEE_FLOAT;
        f.bits = 32;
        // The || runs lame only after the WAV was written; a failed write or a nonzero exit status
        // both end in null.
        if (!audio::encode::writeWavFile(wav, f, audio::encode::SampleType::Float32, s->pcm.data(),
                                         s->pcm.size() * 4) ||
            enctest::run({"lame", "--quiet", "-b", "128", wav.string(), mp3.string()}) != 0)
            return static_cast<Song*>(nullptr);
        s->mp3 = enctest::readFile(mp3);
        return s;
    }();
    return made;
}

// Inline metadata every kMetaInt bytes, the title in the first block.
constexpr std::size_t kMetaInt = 4096;
// Follows each full 4096 bytes of sound with one length byte, counted in units of 16, and then
// that much text. A body of 10000 bytes is split into 4096, 4096 and 1808, with blocks after the
// first two only.
std::string withMetadata(const std::string& body, const std::string& title) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += kMetaInt) {
        out += body.substr(at, kMetaInt);
        // A last piece that is shorter than the interval never reaches the next block, so nothing
        // may follow it.
        if (at + kMetaInt > body.size()) break;
        if (at == 0) {
            std::string meta = "StreamTitle='" + title + "';";
            // Pads the text with zeros to a multiple of 16, the unit of the length byte. For
            // "Engine Song" the text is 26 bytes, which becomes 32, and the length byte is 2.
            meta.resize((meta.size() + 15) / 16 * 16, '\0');
            out += char(meta.size() / 16) + meta;
        } else {
            // A block of length zero says that there is no new text, so the title from the first
            // block stays in force.
            out += '\0';
        }
    }
    return out;
}

// Answers one request, chosen by its path. It gets the server as well because the playlist needs
// the server's own address, and the slow replies need its pauses and its stop signal.
void serve(const std::string& head, int fd, LoopbackServer& server) {
    const std::string path = nettest::requestPath(head);
    const std::string& mp3 = song()->mp3;
    if (path == "/song.mp3") {
        // The Content-Length is what lets a test compare the End position with the true size of
        // the file.
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                                     std::to_string(mp3.size()) + "\r\n\r\n" + mp3);
    } else if (path == "/radio") {
        LoopbackServer::send(fd, "ICY 200 OK\r\nicy-name:Engine FM\r\nicy-br:128\r\n"
                                 "content-type:audio/mpeg\r\nicy-metaint:" +
                                     std::to_string(kMetaInt) + "\r\n\r\n" +
                                     withMetadata(mp3, "Engine Song"));
    } else if (path == "/station.pls") {
        const std::string list =
            "[playlist]\nNumberOfEntries=1\nFile1=" + server.url("/song.mp3") + "\n";
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\n"
                                 "Content-Length: " +
                                     std::to_string(list.size()) + "\r\n\r\n" + list);
    } else if (path == "/slow") {
        // Half the song, a pause of 1.5 s, the rest: a station that falls behind.
        const std::size_t half = mp3.size() / 2;
        // There is no Content-Length, so the reply ends where the connection closes and the client
        // can't know the size. At 128 kbit/s the song is about 32000 bytes, so this first half
        // holds about one second of sound.
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" +
                                     mp3.substr(0, half));
        server.idle(1500);
        LoopbackServer::send(fd, mp3.substr(half));
    } else if (path == "http://radio.invalid/song.mp3") {
        // Asked as a proxy: the credentials must have come along.
        if (head.find("Proxy-Authorization: Basic dXNlcjpzM2NyZXQ=") != std::string::npos)
            LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + mp3);
        else
            LoopbackServer::send(fd, "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
    } else if (path == "/trickle-head" || path == "/trickle-body") {
        // A byte every 20 ms, for at most 8 s: the stall limit never trips.
        std::string lead = "HTTP/1.0 200 OK\r\n";
        // One header line of 4011 bytes would take 80 seconds at this pace, so the headers are
        // still incomplete when the 8 seconds are over.
        std::string drip = std::string("X-Padding: ") + std::string(4000, 'a');
        if (path == "/trickle-body") {
            lead += "Content-Type: audio/mpeg\r\n\r\n";
            // Here the headers arrive complete and the sound drips instead: at most about 400
            // bytes in 8 seconds.
            drip = mp3;
        }
        LoopbackServer::send(fd, lead);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        for (std::size_t i = 0;
             i < drip.size() && std::chrono::steady_clock::now() < end && !server.stopping(); ++i) {
            // A failed send means that the client has gone. Together with the stop check in the
            // loop condition it ends the reply early, instead of dripping for the rest of the 8
            // seconds.
            if (!LoopbackServer::send(fd, drip.substr(i, 1))) break;
            server.idle(20);
        }
    } else if (path == "/noise") {
        // The junk is computed from the index, so it is the same on every run; index 1, for
        // example, gives 989 and keeps the low byte 0xDD.
        std::string junk(20000, '\0');
        for (std::size_t i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7919u) >> 3);
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + junk);
    } else {
        LoopbackServer::send(fd, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
}

// Reads a decoding channel to its end (0 bytes = waiting for the network).
std::vector<float> readAll(Engine& engine, Handle channel) {
    // The channel must have been opened with SampleFloat, because byte counts are divided by 4 to
    // get floats. One read takes up to 32768 bytes.
    std::vector<float> out, block(8192);
    // A stream that never ends stops the loop after 10 seconds. What has arrived by then is
    // returned, and it is left to the caller's size check to fail.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        const std::uint32_t n =
            engine.channelGetData(channel, block.data(), std::uint32_t(block.size() * 4));
        // This must come before the insert, which would otherwise take the error value for a
        // length and run past the block.
        if (n == audio::kBadData) break;
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        out.insert(out.end(), block.begin(), block.begin() + n / 4);
    }
    return out;
}

// Members are destroyed in reverse order, so the engine goes first and its streams end while the
// server is still there. Swapping the two declarations would turn that round.
class NetEngine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!song()) GTEST_SKIP() << "lame is needed to make the stream";
        ASSERT_TRUE(engine.init(0, 44100));
    }
    LoopbackServer server{serve};
    Engine engine;
};

TEST_F(NetEngine, HttpStreamDecodesWithStatusHeadersAndFilePositions) {
    // The callback may run on another thread than the test, so both sides take this lock for the
    // three variables below.
    std::mutex mutex;
    std::vector<std::string> texts;
    std::size_t bytes = 0;
    bool endSeen = false;
    const Handle h = engine.streamCreateURL(
        server.url("/song.mp3"), 0,
        audio::ChannelFlags::StreamDecode | audio::ChannelFlags::SampleFloat |
            audio::ChannelFlags::StreamStatus,
        [&](const void* data, std::uint32_t length) {
            std::lock_guard lock(mutex);
            // The order of the tests matters: null data marks the end of the download, data with
            // length 0 is a zero-terminated status text, and only the rest is sound. A null
            // pointer must not reach the string constructor.
            if (!data)
                endSeen = true;
            else if (length == 0)
                texts.emplace_back(static_cast<const char*>(data));
            else
                bytes += length;
        });
    ASSERT_NE(h, 0u) << engine.errorGetCode();
    const std::vector<float> got = readAll(engine, h);
    EXPECT_EQ(engine.channelIsActive(h), audio::ActiveState::Stopped);
    // The same sound as ffmpeg decodes from the file itself.
    const auto file = song()->dir.path() / "song.mp3";
    const std::vector<float> reference = enctest::decode(file);
    // Two seconds of stereo are 176400 floats. Asking for 132300 catches a reference that failed
    // to decode, before anything is compared with it.
    ASSERT_GT(reference.size(), 44100u * 3);
    // The lengths may differ by two MPEG frames of 1152 samples in two channels, 4608 floats, as
    // decoders don't all trim the padding at the ends alike.
    ASSERT_NEAR(double(got.size()), double(reference.size()), 2.0 * 1152 * 2);
    EXPECT_GE(enctest::snrDb(reference, got, reference.size() / 2 - 2400, 0), 60.0);
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], "HTTP/1.0 200 OK");
        // Equality means that the callback saw the body exactly once, without any header bytes.
        EXPECT_EQ(bytes, song()->mp3.size());
        EXPECT_TRUE(endSeen);
    }
    const std::uint64_t size = song()->mp3.size();
    EXPECT_EQ(engine.streamGetFilePosition(h, audio::FilePosition::End), size);
    EXPECT_EQ(engine.streamGetFilePosition(h, audio::FilePosition::Download), size);
    // The decoder need not have consumed the very last bytes, so nine tenths of the file is enough
    // here, while End and Download must be exact.
    EXPECT_GT(engine.streamGetFilePosition(h, {}), size * 9 / 10); // CURRENT
    EXPECT_EQ(engine.streamGetFilePosition(h, audio::FilePosition(3)), audio::kBadPosition);
    const auto http = engine.channelGetTags(h, audio::TagType::Http);
    ASSERT_TRUE(http);
    // The tag holds several zero-terminated lines in one string, and going through c_str() keeps
    // only the first.
    EXPECT_EQ(std::string(http->c_str()), "HTTP/1.0 200 OK");
    // The length 25 includes the closing zero, so the match also shows that the header line ends
    // there.
    EXPECT_NE(http->find(std::string("Content-Type: audio/mpeg\0", 25)), std::string::npos);
    EXPECT_FALSE(engine.channelGetTags(h, audio::TagType::Icy));
    EXPECT_TRUE(engine.streamFree(h));
    EXPECT_EQ(engine.streamGetFilePosition(h, {}), audio::kBadPosition);
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::BadHandle);
}

TEST_F(NetEngine, StationGivesIcyHeadersAndItsTitle) {
    std::atomic<int> calls{0};
    const Handle h =
        engine.streamCreateURL(server.url("/radio"), 0,
                               audio::ChannelFlags::StreamDecode | audio::ChannelFlags::SampleFloat,
                               [&](const void* data, std::uint32_t length) {
                                   // Without ChannelFlags::StreamStatus: sound bytes and the end.
                                   EXPECT_TRUE(!data || length > 0);
                                   ++calls;
                               });
    ASSERT_NE(h, 0u) << engine.errorGetCode();
    // Asked before the first read: the headers must already be known when streamCreateURL returns.
    const auto icy = engine.channelGetTags(h, audio::TagType::Icy);
    ASSERT_TRUE(icy);
    EXPECT_EQ(std::string(icy->c_str()), "ICY 200 OK");
    EXPECT_NE(icy->find("icy-name:Engine FM"), std::string::npos);
    EXPECT_NE(icy->find("icy-br:128"), std::string::npos);
    // The metadata blocks are taken out of the sound: it decodes whole.
    const std::vector<float> got = readAll(engine, h);
    // 1.9 of the 2 seconds, or 167580 floats, leaves some room for what a decoder drops at the
    // ends.
    EXPECT_GT(got.size(), 44100u * 2 * 19 / 10);
    // The comparison is with the bare 26 characters, so the zeros that padded the block to 32 must
    // be gone.
    EXPECT_EQ(engine.channelGetTags(h, audio::TagType::Meta), "StreamTitle='Engine Song';");
    EXPECT_GT(calls.load(), 1);
    // A file channel has no download.
    EXPECT_EQ(engine.streamGetFilePosition(engine.streamCreate(44100, 2, {}),
                                           audio::FilePosition::Current),
              audio::kBadPosition);
    // The streamCreate call is an argument and so runs first; this code comes from the position
    // query.
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::NotFile);
}

// A playing stream whose server falls behind stalls (the update thread does
// not wait for the network), plays on when data comes, and ends.
TEST(NetEnginePlaying, StallsWhileTheServerPausesAndPlaysOn) {
    if (!song()) GTEST_SKIP() << "lame is needed to make the stream";
    LoopbackServer server{serve};
    // The disk driver at real-time pace, its output thrown away.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    // Without this variable the disk driver waits for the length of each buffer, which gives the
    // real-time pace. The 0 set at the end of the test removes the wait for tests that run later
    // in the same process.
    unsetenv("SDL_DISKAUDIODELAY");
    Engine engine;
    ASSERT_TRUE(engine.init(-1, 44100));
    ASSERT_TRUE(engine.setConfig(audio::ConfigOption::NetPrebuf, 0)); // as the radio tab has it
    const Handle h = engine.streamCreateURL(server.url("/slow"), 0, {});
    ASSERT_NE(h, 0u) << engine.errorGetCode();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.channelPlay(h, false));
    // The server pauses for 1.5 seconds, so a play that waited for the whole download would miss
    // this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // Each flag can be set only after the one before it, so a stall before the first sound doesn't
    // count, and playedAfter proves sound after a stall.
    bool played = false, stalled = false, playedAfter = false;
    const bool ended = waitFor(
        [&] {
            // The state is read once per poll, so that all the checks judge the same moment.
            const audio::ActiveState state = engine.channelIsActive(h);
            if (state == audio::ActiveState::Playing) played = true;
            if (played && state == audio::ActiveState::Stalled) stalled = true;
            if (stalled && state == audio::ActiveState::Playing) playedAfter = true;
            return state == audio::ActiveState::Stopped;
        },
        8000);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(stalled);
    EXPECT_TRUE(playedAfter);
    // All of it was heard: the position is the whole song (two seconds).
    EXPECT_NEAR(engine.channelBytes2Seconds(h, engine.channelGetPosition(h)), 2.0, 0.1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
}

// ConfigOption::NetPrebuf: the sound starts once that share of the buffer (256 KB
// for a stream without a length) has arrived, or the download has ended;
// nobody waits meanwhile.
TEST_F(NetEngine, PrebufferHoldsTheFirstSoundBack) {
    // With 10 percent, 26214 bytes are needed. The first half brings about 16000 and the whole
    // song about 32000, so the threshold is passed only after the pause.
    for (const std::uint32_t prebuf : {0u, 10u}) {
        SCOPED_TRACE(prebuf);
        ASSERT_TRUE(engine.setConfig(audio::ConfigOption::NetPrebuf, prebuf));
        const Handle h = engine.streamCreateURL(server.url("/slow"), 0,
                                                audio::ChannelFlags::StreamDecode |
                                                    audio::ChannelFlags::SampleFloat);
        ASSERT_NE(h, 0u) << engine.errorGetCode();
        // The clock starts after the open, so the time spent connecting isn't counted as waiting
        // for sound.
        const auto start = std::chrono::steady_clock::now();
        std::vector<float> block(4096);
        ASSERT_TRUE(waitFor([&] { return engine.channelGetData(h, block.data(), 4096 * 4) > 0; }));
        const auto waited = std::chrono::steady_clock::now() - start;
        // 10 % is 26 KB: more than the half song sent before the pause.
        if (prebuf == 0)
            EXPECT_LT(waited, std::chrono::milliseconds(500));
        else
            EXPECT_GT(waited, std::chrono::milliseconds(1000));
        engine.streamFree(h);
    }
}

TEST_F(NetEngine, OpenGivesUpOnAServerThatTrickles) {
    // Checks the default before it is replaced. Each test has its own engine, so the shorter limit
    // needs no reset.
    EXPECT_EQ(engine.getConfig(audio::ConfigOption::NetOpenLimit), 15000u);
    ASSERT_TRUE(engine.setConfig(audio::ConfigOption::NetOpenLimit, 1000));
    // The limit has to cover both phases of an open: waiting for the headers, and waiting for
    // enough sound to recognise the format.
    for (const char* path : {"/trickle-head", "/trickle-body"}) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(engine.streamCreateURL(server.url(path), 0, audio::ChannelFlags::StreamDecode),
                  0u);
        EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::Timeout);
        // The limit, a poll and the teardown; well short of the 5 s stall
        // and connect limits the server keeps from tripping.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    }
    // A server that answers at once is not hurried by the limit.
    const Handle h =
        engine.streamCreateURL(server.url("/song.mp3"), 0, audio::ChannelFlags::StreamDecode);
    EXPECT_NE(h, 0u) << engine.errorGetCode();
    engine.streamFree(h);
}

TEST_F(NetEngine, PlaylistsAndFailures) {
    // NET_PLAYLIST 1: a ".pls" address opens its first stream.
    ASSERT_TRUE(engine.setConfig(audio::ConfigOption::NetPlaylist, 1));
    Handle h = engine.streamCreateURL(server.url("/station.pls"), 0,
                                      audio::ChannelFlags::StreamDecode |
                                          audio::ChannelFlags::SampleFloat);
    ASSERT_NE(h, 0u) << engine.errorGetCode();
    // More than 88200 floats, one second of stereo, shows that the song was opened and not the
    // list.
    EXPECT_GT(readAll(engine, h).size(), 44100u * 2);
    engine.streamFree(h);

    struct Case {
        std::string url;
        std::uint64_t offset;
        audio::ErrorCode error;
    };
    ASSERT_TRUE(engine.setConfig(audio::ConfigOption::NetPlaylist, 0));
    // The third case opens the same address that worked above, so only the changed NetPlaylist
    // setting makes it fail. In the fourth, the song itself is fine and it is the offset of 100
    // that is refused.
    const Case cases[] = {
        {server.url("/missing"), 0, audio::ErrorCode::FileOpen},
        {server.url("/noise"), 0, audio::ErrorCode::FileForm},
        {server.url("/station.pls"), 0, audio::ErrorCode::FileForm}, // the list is not sound
        {server.url("/song.mp3"), 100, audio::ErrorCode::NotAvail},
        {"ftp://127.0.0.1/song.mp3", 0, audio::ErrorCode::FileOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(engine.streamCreateURL(c.url, c.offset, audio::ChannelFlags::StreamDecode), 0u);
        EXPECT_EQ(engine.errorGetCode(), c.error);
    }
    // ConfigOption::NetProxy: "[user:pass@]server:port".
    const std::string proxy = "user:s3cret@127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(engine.setConfigPtr(audio::ConfigOption::NetProxy, proxy.c_str()));
    // Names under .invalid are reserved and never resolve, so this can succeed only when the
    // request goes to the proxy with the full address in it.
    h = engine.streamCreateURL("http://radio.invalid/song.mp3", 0,
                               audio::ChannelFlags::StreamDecode |
                                   audio::ChannelFlags::SampleFloat);
    ASSERT_NE(h, 0u) << engine.errorGetCode();
    EXPECT_GT(readAll(engine, h).size(), 44100u * 2);
    engine.streamFree(h);
    const std::string anonymous = "127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(engine.setConfigPtr(audio::ConfigOption::NetProxy, anonymous.c_str()));
    // The same address without a login gets the 407 reply, which must fail the open instead of
    // being taken for sound.
    EXPECT_EQ(engine.streamCreateURL("http://radio.invalid/song.mp3", 0,
                                     audio::ChannelFlags::StreamDecode),
              0u);
    EXPECT_NE(engine.errorGetCode(), audio::ErrorCode::Ok);
    ASSERT_TRUE(engine.setConfigPtr(audio::ConfigOption::NetProxy, nullptr));

    // This engine is never initialised. The address is one that works, so the error can come only
    // from the missing init.
    Engine idle;
    EXPECT_EQ(idle.streamCreateURL(server.url("/song.mp3"), 0, {}), 0u);
    EXPECT_EQ(idle.errorGetCode(), audio::ErrorCode::Init);
}

} // namespace
