// The hand-over of a second start's files: the message read in pieces and
// refused when malformed, and a real exchange over a local socket, also where
// a killed copy left its socket file behind.

#include "app/HandOver.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace velmora::app;

TEST(HandOver, MessagesAreReadWholeOrRefused) {
    const QByteArray whole = encodeHandOver({"/music/a b.mp3", "/music/Ünïcode.ogg"});
    QStringList paths;
    // Every cut short of the end is incomplete, never a shorter list.
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_EQ(decodeHandOver(whole.left(n), &paths), HandOverParse::Incomplete) << n;
    ASSERT_EQ(decodeHandOver(whole, &paths), HandOverParse::Complete);
    EXPECT_EQ(paths, (QStringList{"/music/a b.mp3", "/music/Ünïcode.ogg"}));
    EXPECT_EQ(decodeHandOver(encodeHandOver({}), &paths), HandOverParse::Complete);
    EXPECT_TRUE(paths.isEmpty());

    const struct {
        QByteArray bytes;
        const char* why;
    } invalid[] = {
        {QByteArray("GET / HTTP/1.0\r\n"), "another protocol"},
        {QByteArray("velmora-open 2\0\0", 16), "another version"},
        {whole + "x", "bytes after the end"},
        {QByteArray("velmora-open 1\0a\0\0\0", 20), "a second end"},
    };
    for (const auto& c : invalid)
        EXPECT_EQ(decodeHandOver(c.bytes, &paths), HandOverParse::Invalid) << c.why;
}

TEST(HandOver, TheRunningCopyTakesFilesAlsoOverAStaleSocket) {
    velmora::test::TempDir dir("velmora-handover");
    const std::filesystem::path socket = handOverSocketPath(dir.path());
    // What a killed copy leaves: a socket file nobody listens on.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    // Nobody listens: the second start gives up and says so.
    EXPECT_FALSE(sendToRunningCopy(socket, {"a.mp3"}, 200));

    HandOverServer server;
    ASSERT_TRUE(server.listen(socket)) << server.error().toStdString();
    QStringList received;
    QObject::connect(&server, &HandOverServer::filesReceived,
                     [&](const QStringList& paths) { received = paths; });
    // The sender blocks, as the second copy does; the server runs here.
    const QString cwd = QDir::currentPath();
    auto sent = std::async(std::launch::async, [&] {
        return sendToRunningCopy(socket, {"-hm", "rel/b.wav", "/abs/c.ogg"}, 5000);
    });
    ASSERT_TRUE(velmora::test::qtWaitFor([&] { return !received.isEmpty(); }));
    EXPECT_TRUE(sent.get());
    // Switches stay with the second copy; relative paths are made absolute there.
    EXPECT_EQ(received, (QStringList{cwd + "/rel/b.wav", "/abs/c.ogg"}));
}
