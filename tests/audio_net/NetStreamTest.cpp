// The download against a loopback HTTP server: good streams, metadata,
// playlists, the proxy, back-pressure, and the servers that fail.

#include "audio/net/NetStream.h"
#include "LoopbackServer.h"
#include "support/NoNewThreads.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace audio::net;
using nettest::LoopbackServer;
using nettest::requestPath;

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time cannot upset the time limits
// checked below.
double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Short limits keep the failing cases quick: 0.7 s to connect and 0.5 s without data, well below
// the 2 to 3 seconds those tests allow.
NetOptions quick() {
    NetOptions o;
    o.connectTimeoutMs = 700;
    o.stallTimeoutMs = 500;
    return o;
}

// A read of 0 bytes stops the loop whatever its cause, so a test that must tell a good end from a
// broken one also looks at ended() and error().
std::string readAll(NetStream& s) {
    std::string out;
    char buf[8192];
    while (true) {
        std::size_t n = s.read(buf, sizeof buf, 2000);
        if (n == 0) break;
        out.append(buf, n);
    }
    return out;
}

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is 1792 +
// 1, which leaves 1. Lost or swapped pieces therefore show up in a comparison. A shorter pattern
// is always the start of a longer one.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

// Serves the paths the tests use.
void serve(const std::string& head, int fd, LoopbackServer& server) {
    const std::string path = requestPath(head);
    // Each header line in extra must bring its own line end, as Content-Length follows it
    // directly.
    auto ok = [&](const std::string& extra, const std::string& body) {
        LoopbackServer::send(fd, "HTTP/1.1 200 OK\r\n" + extra + "Content-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    if (path == "/missing") {
        LoopbackServer::send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/loop") {
        // The answer points back at itself, so only the client's own limit on redirects ends the
        // request.
        LoopbackServer::send(fd,
                             "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/moved") {
        LoopbackServer::send(fd,
                             "HTTP/1.1 301 Moved\r\nLocation: /file\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/silent") {
        // Five seconds is far beyond the 0.7 s limit of quick(), so the client has to give up
        // first.
        server.idle(5000); // accepts, never answers
    } else if (path == "/lying") {
        // Promises 100000 bytes and sends 1000. The connection closes when this function returns,
        // leaving the client 99000 short.
        LoopbackServer::send(fd,
                             "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + pattern(1000));
    } else if (path == "/stalls") {
        // Without a Content-Length only closing the connection marks the end, and the pause holds
        // it open past the 0.5 s stall limit.
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\n\r\n" + pattern(1000));
        server.idle(5000);
    } else if (path == "/file") {
        ok("Content-Type: audio/mpeg\r\n", pattern(300000));
    } else if (path == "/radio") {
        // Inline metadata every 16 bytes, as a station sends it.
        std::string meta = "StreamTitle='Loopback Song';";
        // The text has 28 bytes and is padded to 32, two units of 16, which is the '\2' sent
        // before it.
        meta.resize(32, '\0');
        std::string body;
        // Only the second piece of sound is followed by a title. The others get a zero length
        // byte, meaning no change, so the body is 64 bytes of sound, 3 zero bytes and a block of
        // 33.
        for (int i = 0; i < 4; ++i) {
            body += pattern(16);
            body += i == 1 ? std::string(1, '\2') + meta : std::string(1, '\0');
        }
        LoopbackServer::send(fd,
                             "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Loop FM\r\n"
                             "icy-br: 128\r\nicy-metaint: 16\r\n\r\n" +
                                 body);
    } else if (path == "/shoutcast") {
        // An old Shoutcast server answers "ICY 200 OK".
        std::string meta = "StreamTitle='Old School';";
        meta.resize(32, '\0');
        // The connection closes after the second 16 bytes, where a length byte would be due, and
        // the test still expects all 32 bytes of sound.
        LoopbackServer::send(fd, "ICY 200 OK\r\nicy-name:Shout FM\r\nicy-br:64\r\n"
                                 "icy-metaint:16\r\n\r\n" +
                                     pattern(16) + std::string(1, '\2') + meta + pattern(16));
    } else if (path == "/station.pls") {
        // The entry is built at run time because the server's port is chosen by the system.
        ok("Content-Type: audio/x-scpls\r\n",
           "[playlist]\nNumberOfEntries=1\nFile1=" + server.url("/file") + "\nTitle1=x\n");
    } else if (path == "/local.m3u") {
        ok("", "#EXTM3U\nfile:///etc/passwd\n");
    } else if (path == "http://radio.invalid/live") {
        // Asked as a proxy: the credentials must have come along.
        if (head.find("Proxy-Authorization: Basic dXNlcjpzM2NyZXQ=") != std::string::npos)
            ok("", "through the proxy");
        else
            LoopbackServer::send(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                     "Content-Length: 0\r\n\r\n");
    } else {
        // An unknown path fails the open, so a mistyped path in a test cannot pass for a good
        // stream.
        LoopbackServer::send(fd, "HTTP/1.1 500 Nope\r\nContent-Length: 0\r\n\r\n");
    }
}

// GoogleTest builds a new fixture for each test, so every test has its own server and port.
// Streams are locals of the test body and are gone before the server is destroyed.
class NetStreamTest : public ::testing::Test {
protected:
    LoopbackServer server{&serve};
};

} // namespace

TEST_F(NetStreamTest, WholeFileWithStatusLinePositionsAndRedirect) {
    std::vector<std::string> texts;
    std::size_t dataBytes = 0;
    bool endSeen = false;
    std::mutex m;
    int error = -1;
    auto s = NetStream::open(
        server.url("/moved"), quick(),
        [&](const char* data, std::size_t length) {
            // The callback has three forms: text with length 0 is a status line, data with a
            // length is received bytes, and a null pointer is the end. The lock is there because
            // calls may come from another thread than the test's.
            std::lock_guard<std::mutex> lock(m);
            if (data && length == 0) texts.emplace_back(data);
            if (data && length > 0) dataBytes += length;
            if (!data) endSeen = true;
        },
        &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->statusLine(), "HTTP/1.1 200 OK");
    // The length is that of the file reached at the end, not the 0 of the redirect answer.
    EXPECT_EQ(s->contentLength(), 300000u);
    EXPECT_EQ(s->filePosition(audio::FilePosition::End), 300000u);
    EXPECT_EQ(s->contentType(), "audio/mpeg");
    EXPECT_EQ(s->effectiveUrl(), server.url("/file"));
    EXPECT_EQ(readAll(*s), pattern(300000));
    EXPECT_TRUE(s->ended());
    EXPECT_EQ(s->error(), NET_OK);
    EXPECT_EQ(s->filePosition(audio::FilePosition::Current), 300000u);
    EXPECT_EQ(s->filePosition(audio::FilePosition::Download), 300000u);
    // This position is expected to be 0 once the download is over, even though the stream object
    // still exists.
    EXPECT_EQ(s->filePosition(audio::FilePosition::Connected), 0u);
    // The stream is closed before m is taken. A callback waiting for m could otherwise hold up the
    // close while this thread keeps the lock.
    s.reset();
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(texts.size(), 1u); // the final answer's status line only
    EXPECT_EQ(texts[0], "HTTP/1.1 200 OK");
    EXPECT_EQ(dataBytes, 300000u);
    EXPECT_TRUE(endSeen);
}

TEST_F(NetStreamTest, IcyHeadersAndInlineMetadata) {
    int error = -1;
    auto s = NetStream::open(server.url("/radio"), quick(), nullptr, &error);
    ASSERT_TRUE(s) << error;
    std::string sound = readAll(*s);
    EXPECT_EQ(sound, pattern(16) + pattern(16) + pattern(16) + pattern(16));
    // The zero padding is gone, and the two empty blocks that follow the title do not clear it.
    EXPECT_EQ(s->meta(), "StreamTitle='Loopback Song';");
    auto headers = s->httpHeaders();
    EXPECT_EQ(headers.front(), "HTTP/1.0 200 OK");
    EXPECT_NE(std::find(headers.begin(), headers.end(), "icy-name: Loop FM"), headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(), "icy-br: 128"), headers.end());
    EXPECT_FALSE(s->icyHeaders()); // an HTTP answer, not "ICY 200 OK"
    // Each entry ends with a zero byte and one more ends the list: 2 + 3 + 1 = 6 bytes. The length
    // is given because a plain literal would stop after "a".
    EXPECT_EQ(NetStream::tagList({"a", "bc"}), std::string("a\0bc\0\0", 6));
}

TEST_F(NetStreamTest, ShoutcastAnswerGivesIcyHeaders) {
    int error = -1;
    auto s = NetStream::open(server.url("/shoutcast"), quick(), nullptr, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->statusLine(), "ICY 200 OK");
    // Filled only when the status line starts with ICY. The same kind of headers in an HTTP answer
    // are found through httpHeaders() alone.
    auto icy = s->icyHeaders();
    ASSERT_TRUE(icy);
    EXPECT_NE(std::find(icy->begin(), icy->end(), "icy-name:Shout FM"), icy->end());
    EXPECT_EQ(readAll(*s), pattern(16) + pattern(16));
    EXPECT_EQ(s->meta(), "StreamTitle='Old School';");
}

TEST_F(NetStreamTest, PlaylistAddressOpensItsFirstStream) {
    int error = -1;
    auto s = NetStream::open(server.url("/station.pls"), quick(), nullptr, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->effectiveUrl(), server.url("/file"));
    EXPECT_EQ(s->contentLength(), 300000u);

    // With playlist at 0 the list is not followed, and its own text is delivered as the stream.
    NetOptions asIs = quick();
    asIs.playlist = 0;
    auto list = NetStream::open(server.url("/station.pls"), asIs, nullptr, &error);
    ASSERT_TRUE(list);
    EXPECT_EQ(readAll(*list).substr(0, 10), "[playlist]");

    // The list itself downloads well but holds no address that may be opened, so the code is
    // FILEFORM and not FILEOPEN.
    EXPECT_FALSE(NetStream::open(server.url("/local.m3u"), quick(), nullptr, &error));
    EXPECT_EQ(error, NET_ERROR_FILEFORM);
}

TEST_F(NetStreamTest, ProxyGetsTheRequestAndTheCredentials) {
    NetOptions o = quick();
    // The test server plays the proxy. Names under .invalid never resolve, so an answer can only
    // have come through it.
    o.proxy = "user:s3cret@127.0.0.1:" + std::to_string(server.port());
    int error = -1;
    auto s = NetStream::open("http://radio.invalid/live", o, nullptr, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(readAll(*s), "through the proxy");

    // The server now answers 407, which is reported like any other refused request.
    o.proxy = "127.0.0.1:" + std::to_string(server.port()); // no credentials
    EXPECT_FALSE(NetStream::open("http://radio.invalid/live", o, nullptr, &error));
    EXPECT_EQ(error, NET_ERROR_FILEOPEN);
    // A setting that cannot be parsed fails the open with its own code instead of falling back to
    // a direct connection.
    o.proxy = "not a proxy";
    EXPECT_FALSE(NetStream::open("http://radio.invalid/live", o, nullptr, &error));
    EXPECT_EQ(error, NET_ERROR_NONET);
}

TEST_F(NetStreamTest, FullBufferHoldsTheDownloadUntilRead) {
    NetOptions o = quick();
    // The file is about nine times this size, so the download cannot finish while nobody reads.
    o.bufferBytes = 32 * 1024;
    int error = -1;
    auto s = NetStream::open(server.url("/file"), o, nullptr, &error);
    ASSERT_TRUE(s) << error;
    ASSERT_TRUE(velmora::test::waitFor(
        [&] { return s->filePosition(audio::FilePosition::Buffer) >= o.bufferBytes; }));
    // Part of what is tested: with nobody reading, the download stays where
    // it is for a while, at most one network piece beyond the buffer's size.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // At most 32768 + 16384 = 49152 bytes may be waiting, far less than the 300000 of the file.
    EXPECT_LE(s->filePosition(audio::FilePosition::Buffer), o.bufferBytes + 16384);
    EXPECT_FALSE(s->ended());
    EXPECT_EQ(readAll(*s), pattern(300000)); // nothing lost across the pauses
    EXPECT_EQ(s->error(), NET_OK);
}

TEST_F(NetStreamTest, FailingServersGiveErrorCodesWithinTheLimits) {
    struct Case {
        const char* path;
        int error;
        double maxSeconds;
    };
    // Each limit leaves room above the client's own timeouts, so a slow machine does not fail the
    // test but an open that hangs does.
    const Case cases[] = {
        {"/missing", NET_ERROR_FILEOPEN, 2.0},
        {"/loop", NET_ERROR_FILEOPEN, 2.0},
        {"/silent", NET_ERROR_TIMEOUT, 3.0}, // 0.7 s limit on the headers
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        auto start = Clock::now();
        int error = -1;
        auto s = NetStream::open(
            server.url(c.path), quick(),
            [&](const char* d, std::size_t n) {
                if (d && n == 0) texts.emplace_back(d);
            },
            &error);
        EXPECT_FALSE(s) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_LT(secondsSince(start), c.maxSeconds) << c.path;
        // The status line reaches the callback even though open() returns nothing, so a caller can
        // still show why it failed.
        if (std::string(c.path) == "/missing") {
            EXPECT_EQ(texts, std::vector<std::string>{"HTTP/1.1 404 Not Found"});
        }
    }
    // Nobody listening.
    int error = -1;
    EXPECT_FALSE(NetStream::open("http://127.0.0.1:1/", quick(), nullptr, &error));
    EXPECT_EQ(error, NET_ERROR_FILEOPEN);
    // Not http(s).
    EXPECT_FALSE(NetStream::open("file:///etc/passwd", quick(), nullptr, &error));
    EXPECT_EQ(error, NET_ERROR_FILEOPEN);
    // TLS is really asked for: a plain HTTP server on an https address fails.
    std::string https = "https://127.0.0.1:" + std::to_string(server.port()) + "/file";
    // The server stops reading at the first byte of the handshake and answers in plain text, which
    // must give the TLS error and no sound.
    EXPECT_FALSE(NetStream::open(https, quick(), nullptr, &error));
    EXPECT_EQ(error, NET_ERROR_SSL);
}

TEST_F(NetStreamTest, StreamsThatBreakOffEndWithAnError) {
    // Both answers begin with good headers, so open() succeeds and the failure appears only while
    // reading. They differ in the code: a connection closed too early is FILEOPEN, one that falls
    // silent is TIMEOUT.
    for (auto [path, code] :
         {std::pair{"/lying", NET_ERROR_FILEOPEN}, std::pair{"/stalls", NET_ERROR_TIMEOUT}}) {
        int error = -1;
        auto start = Clock::now();
        auto s = NetStream::open(server.url(path), quick(), nullptr, &error);
        ASSERT_TRUE(s) << path;
        // The bytes that came before the break are still delivered in full.
        EXPECT_EQ(readAll(*s), pattern(1000)) << path;
        EXPECT_TRUE(s->ended()) << path;
        EXPECT_EQ(s->error(), code) << path;
        EXPECT_LT(secondsSince(start), 3.0) << path; // 0.5 s stall limit
    }
}

// When the system gives no thread for the download, open() fails with an
// error code instead of throwing.
TEST(NetStream, NoThreadForTheDownloadIsAFailedOpen) {
    // The ban on new threads is set in the child process of EXPECT_EXIT, so later tests keep
    // theirs. The child exits with 0 when open() fails as expected, 1 when it does not, and 2 when
    // the ban could not be set.
    if (!velmora::test::kCanForbidNewThreads) GTEST_SKIP() << "not under the address sanitizer";
    EXPECT_EXIT(
        {
            NetOptions options;
            if (!velmora::test::forbidNewThreads()) std::_Exit(2);
            int error = NET_OK;
            auto s = NetStream::open("http://127.0.0.1:9/", options, nullptr, &error);
            std::_Exit(!s && error == NET_ERROR_FILEOPEN ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
