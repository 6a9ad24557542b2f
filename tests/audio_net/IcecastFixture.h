#pragma once
// A real Icecast server on loopback for the network tests, fed by ffmpeg
// (through curl, which sends the bit rate), started and stopped by the test
// with a generated configuration and generated passwords. Skips where
// icecast2 is missing or cannot start (it must be started as root here).

#include "audio/net/NetStream.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace icetest {

using namespace audio::net;
namespace fs = std::filesystem;

inline std::string randomHex(std::size_t bytes) {
    std::ifstream in("/dev/urandom", std::ios::binary);
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", unsigned(static_cast<unsigned char>(in.get())));
        out += hex;
    }
    return out;
}

inline int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline bool listening(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

class Icecast : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/bin/icecast2")) GTEST_SKIP() << "icecast2 is not installed";
        if (::geteuid() != 0)
            GTEST_SKIP() << "icecast2 can only be started here as root (it then changes to "
                            "nobody); not root, so the Icecast test is skipped";
        folder_.emplace("velmora-icecast");
        dir_ = folder_->path();
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(dir_ / "log");
        if (::chown((dir_ / "log").c_str(), 65534, 65534) != 0)
            GTEST_SKIP() << "cannot hand the log folder to nobody";
        port_ = freePort();
        sourcePass_ = randomHex(12);
        adminPass_ = randomHex(12);
        std::ofstream(dir_ / "icecast.xml")
            << "<icecast><location>test</location><admin>test@localhost</admin>"
               "<limits><clients>10</clients><sources>2</sources><queue-size>524288</queue-size>"
               "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
               "<source-timeout>10</source-timeout><burst-size>65535</burst-size></limits>"
               "<authentication><source-password>"
            << sourcePass_ << "</source-password><relay-password>" << randomHex(12)
            << "</relay-password><admin-user>admin</admin-user><admin-password>" << adminPass_
            << "</admin-password></authentication><hostname>127.0.0.1</hostname>"
               "<listen-socket><port>"
            << port_
            << "</port><bind-address>127.0.0.1</bind-address></listen-socket>"
               "<fileserve>0</fileserve><paths><basedir>/usr/share/icecast2</basedir><logdir>"
            << (dir_ / "log").string()
            << "</logdir><webroot>/usr/share/icecast2/web</webroot>"
               "<adminroot>/usr/share/icecast2/admin</adminroot></paths>"
               "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
               "<loglevel>2</loglevel></logging><security><chroot>0</chroot><changeowner>"
               "<user>nobody</user><group>nogroup</group></changeowner></security></icecast>";
        icecast_ = velmora::test::startProgram({"icecast2", "-c", (dir_ / "icecast.xml").string()});
        // The waits are generous: on a loaded machine the server and the feed
        // (ffmpeg's start alone) take seconds.
        if (!velmora::test::waitFor([&] { return listening(port_); }, std::chrono::seconds(15),
                                    std::chrono::milliseconds(20)))
            GTEST_SKIP() << "icecast2 did not start in this environment";

        // ffmpeg makes the sound (eight times faster than it plays, so the test
        // need not wait), curl sends it with the station's headers;
        // the password goes through a curl config file, not the command line.
        // Icecast 2.4 takes no chunked upload: with the Transfer-Encoding
        // header removed curl sends the sound as it is, without chunk headers
        // (which would otherwise end up in the stream as 7 bytes every frame).
        std::ofstream(dir_ / "feed.curlrc") << "user = \"source:" << sourcePass_ << "\"\n";
        int pipeFds[2];
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        ffmpeg_ = velmora::test::startProgram(
            {"ffmpeg", "-v", "error", "-readrate", "8", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=120", "-ac", "2", "-c:a", "libmp3lame",
             "-b:a", "128k", "-f", "mp3", "-"},
            {.in = -1, .out = pipeFds[1], .log = {}});
        curl_ = velmora::test::startProgram(
            {"curl", "-sS", "-K", (dir_ / "feed.curlrc").string(), "-T", "-", "-H", "Expect:", "-H",
             "Transfer-Encoding:", "-H", "Content-Type: audio/mpeg", "-H",
             "ice-name: Velmora Test FM", "-H", "ice-audio-info: bitrate=128", mount()},
            {.in = pipeFds[0], .out = -1, .log = {}});
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }

    void TearDown() override {
        velmora::test::stopPrograms({curl_, ffmpeg_, icecast_});
        folder_.reset();
    }

    std::string mount() const { return "http://127.0.0.1:" + std::to_string(port_) + "/test.mp3"; }

    // The mount is there once the source has connected.
    std::unique_ptr<NetStream> openWhenLive(const NetOptions& o, DownloadCallback cb = nullptr) {
        int error = 0;
        std::unique_ptr<NetStream> s;
        velmora::test::waitFor([&] { return bool(s = NetStream::open(mount(), o, cb, &error)); },
                               std::chrono::seconds(20), std::chrono::milliseconds(50));
        return s;
    }

    bool setTitle(const std::string& title) {
        CURL* c = curl_easy_init();
        char* song = curl_easy_escape(c, title.c_str(), int(title.size()));
        std::string url = "http://127.0.0.1:" + std::to_string(port_) +
                          "/admin/metadata?mount=/test.mp3&mode=updinfo&song=" + song;
        curl_free(song);
        std::string userpwd = "admin:" + adminPass_;
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_USERPWD, userpwd.c_str());
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 3000L);
        curl_easy_setopt(
            c, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
        long code = 0;
        bool ok = curl_easy_perform(c) == CURLE_OK &&
                  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200;
        curl_easy_cleanup(c);
        return ok;
    }

    std::optional<velmora::test::TempDir> folder_;
    fs::path dir_;
    int port_ = 0;
    std::string sourcePass_, adminPass_;
    pid_t icecast_ = -1, ffmpeg_ = -1, curl_ = -1;
};

} // namespace icetest
