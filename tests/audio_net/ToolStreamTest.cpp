// velmora-tool stream against the loopback server: what it prints, and that
// a proxy's password never appears in its output.

#include "LoopbackServer.h"
#include "support/Process.h"

#include <gtest/gtest.h>

namespace {

using velmora::test::ProgramRun;

// Puts the program's own path, VELMORA_TOOL, before the arguments, so a test lists only what a
// user would type after it.
ProgramRun tool(std::vector<std::string> args) {
    args.insert(args.begin(), VELMORA_TOOL);
    return velmora::test::runProgram(std::move(args));
}

// Answers one request on fd, chosen by path. The server's own address is needed for the playlist
// body, because the port is known only while the server runs.
void serve(const std::string& head, int fd, nettest::LoopbackServer& server) {
    const std::string path = nettest::requestPath(head);
    if (path == "/radio.m3u") {
        // The body is the stream's address plus one newline, hence the + 1 in Content-Length.
        nettest::LoopbackServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " +
                                              std::to_string(server.url("/live").size() + 1) +
                                              "\r\n\r\n" + server.url("/live") + "\n");
    } else if (path == "/live" || path.find("/live") != std::string::npos) {
        // The title text is 24 bytes. ICY metadata is sent in blocks of 16 bytes, so it is padded
        // with zeros to 32, and the length byte \x02 in front of it means 2 * 16.
        std::string meta = "StreamTitle='Tool Song';";
        meta.resize(32, '\0');
        // With icy-metaint 8, exactly eight audio bytes must come before the length byte. A
        // different count would make the reader take audio for metadata.
        nettest::LoopbackServer::send(
            fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name:Tool FM\r\n"
                "icy-br:96\r\nicy-metaint:8\r\n\r\n12345678\x02" +
                    meta + "abcdefgh");
    } else if (path == "/short") {
        // Promises 5000 bytes but sends 1000, so the end of the connection comes too early.
        nettest::LoopbackServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                          "Content-Length: 5000\r\nConnection: close\r\n\r\n" +
                                              std::string(1000, 'x'));
    } else if (path == "/badchunks") {
        // The first chunk is valid, hex 10 being 16 bytes; the next size line, zz, is not a hex
        // number.
        nettest::LoopbackServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                          "Transfer-Encoding: chunked\r\n\r\n"
                                          "10\r\n0123456789abcdef\r\nzz\r\nnot a chunk\r\n");
    } else if (path == "/cutchunks") {
        // The last chunk never comes: the connection closes midway.
        nettest::LoopbackServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                          "Transfer-Encoding: chunked\r\n\r\n"
                                          "100\r\n0123456789");
    } else {
        nettest::LoopbackServer::send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
}

} // namespace

TEST(ToolStream, PrintsStatusNameBitRateAndTitle) {
    nettest::LoopbackServer server(&serve);
    ProgramRun r = tool({"stream", server.url("/radio.m3u"), "--seconds", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"status\":\"HTTP/1.0 200 OK\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\":\"Tool FM\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"bitrate\":\"96\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"title\":\"Tool Song\""), std::string::npos) << r.out;
    // The address reported is the one found inside the playlist, not that of the playlist.
    EXPECT_NE(r.out.find("\"url\":\"" + server.url("/live") + "\""), std::string::npos) << r.out;

    // Through a proxy with credentials: shown as server:port only.
    std::string proxy = "me:hunter2@127.0.0.1:" + std::to_string(server.port());
    // Names under .invalid never resolve, so success shows that the request went to the proxy,
    // played here by the same server.
    r = tool({"stream", "http://radio.invalid/live", "--proxy", proxy, "--seconds", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("hunter2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"proxy\":\"127.0.0.1:" + std::to_string(server.port()) + "\""),
              std::string::npos)
        << r.out;
}

TEST(ToolStream, FailuresGoToStandardErrorWithTheCode) {
    nettest::LoopbackServer server(&serve);
    ProgramRun r = tool({"stream", server.url("/missing")});
    EXPECT_EQ(r.exitCode, 1);
    // The code in the message and the exit code are separate numbers: here 2 and 1.
    EXPECT_NE(r.err.find("error code: 2"), std::string::npos) << r.err;
    // Bodies that break off are errors too, not a success with fewer bytes.
    for (const char* path : {"/short", "/badchunks", "/cutchunks"}) {
        SCOPED_TRACE(path);
        r = tool({"stream", server.url(path), "--seconds", "2"});
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.err.find("broke off (error code: 2)"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A bad proxy value and a missing address both end with exit code 2, unlike the 1 of a failed
    // stream.
    r = tool({"stream", server.url("/live"), "--proxy", "secret@nowhere"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
    EXPECT_EQ(tool({"stream"}).exitCode, 2);
}
