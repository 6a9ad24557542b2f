// A real Icecast server on loopback, fed by ffmpeg (through curl, which
// sends the bit rate), started and stopped by the test with a generated
// configuration and generated passwords.

#include "audio/net/AvioReader.h"
#include "audio/net/Icy.h"
#include "audio/net/NetStream.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

extern char** environ;

using namespace audio::net;
namespace fs = std::filesystem;

namespace {

std::string randomHex(std::size_t bytes) {
    std::ifstream in("/dev/urandom", std::ios::binary);
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", unsigned(static_cast<unsigned char>(in.get())));
        out += hex;
    }
    return out;
}

int freePort() {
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

bool listening(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

pid_t spawn(std::vector<std::string> args, int in = -1, int out = -1) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (in >= 0) posix_spawn_file_actions_adddup2(&fa, in, 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&fa, out, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Ends the children together (SIGTERM, then SIGKILL after two seconds).
void endAll(std::initializer_list<pid_t> pids) {
    for (pid_t pid : pids)
        if (pid > 0) ::kill(pid, SIGTERM);
    for (pid_t pid : pids) {
        if (pid <= 0) continue;
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = ::waitpid(pid, nullptr, WNOHANG) == pid;
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!gone) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

class Icecast : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/bin/icecast2")) GTEST_SKIP() << "icecast2 is not installed";
        if (::geteuid() != 0)
            GTEST_SKIP() << "icecast2 can only be started here as root (it then changes to "
                            "nobody); not root, so the Icecast test is skipped";
        char tmpl[] = "/tmp/velmora-icecast-XXXXXX";
        dir_ = mkdtemp(tmpl);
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
        icecast_ = spawn({"icecast2", "-c", (dir_ / "icecast.xml").string()});
        for (int i = 0; i < 150 && !listening(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!listening(port_)) GTEST_SKIP() << "icecast2 did not start in this environment";

        // ffmpeg makes the sound (eight times faster than it plays, so the test
        // need not wait), curl sends it with the station's headers;
        // the password goes through a curl config file, not the command line.
        std::ofstream(dir_ / "feed.curlrc") << "user = \"source:" << sourcePass_ << "\"\n";
        int pipeFds[2];
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        ffmpeg_ = spawn({"ffmpeg", "-v", "error", "-readrate", "8", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=44100:duration=120", "-ac", "2", "-c:a",
                         "libmp3lame", "-b:a", "128k", "-f", "mp3", "-"},
                        -1, pipeFds[1]);
        curl_ = spawn({"curl", "-sS", "-K", (dir_ / "feed.curlrc").string(), "-T", "-", "-H",
                       "Expect:", "-H", "Content-Type: audio/mpeg", "-H",
                       "ice-name: Velmora Test FM", "-H", "ice-audio-info: bitrate=128", mount()},
                      pipeFds[0]);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }

    void TearDown() override {
        endAll({curl_, ffmpeg_, icecast_});
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    std::string mount() const { return "http://127.0.0.1:" + std::to_string(port_) + "/test.mp3"; }

    // The mount is there once the source has connected.
    std::unique_ptr<NetStream> openWhenLive(const NetOptions& o, DownloadCallback cb = nullptr) {
        int error = 0;
        for (int i = 0; i < 60; ++i) {
            if (auto s = NetStream::open(mount(), o, cb, &error)) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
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

    fs::path dir_;
    int port_ = 0;
    std::string sourcePass_, adminPass_;
    pid_t icecast_ = -1, ffmpeg_ = -1, curl_ = -1;
};

} // namespace

TEST_F(Icecast, StationHeadersTitleAndSound) {
    NetOptions o;
    o.connectTimeoutMs = 2000;
    std::vector<std::string> texts;
    std::mutex m;
    auto first = openWhenLive(o);
    ASSERT_TRUE(first) << "the mount never came up";
    first.reset();
    ASSERT_TRUE(setTitle("Velmora Test Title"));

    auto s = openWhenLive(o, [&](const char* d, std::size_t n) {
        std::lock_guard<std::mutex> lock(m);
        if (d && n == 0) texts.emplace_back(d);
    });
    ASSERT_TRUE(s);
    {
        std::lock_guard<std::mutex> lock(m);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0].substr(0, 12), "HTTP/1.0 200");
    }
    auto headers = s->httpHeaders();
    auto has = [&](const std::string& h) {
        return std::find(headers.begin(), headers.end(), h) != headers.end();
    };
    EXPECT_TRUE(has("icy-name:Velmora Test FM") || has("icy-name: Velmora Test FM"));
    EXPECT_TRUE(has("icy-br:128") || has("icy-br: 128"));
    EXPECT_TRUE(std::any_of(headers.begin(), headers.end(),
                            [](const std::string& h) { return h.rfind("icy-metaint:", 0) == 0; }));

    // Read until the first metadata block has come by.
    char buf[8192];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t sound = 0;
    while (!s->meta() && std::chrono::steady_clock::now() < deadline)
        sound += s->read(buf, sizeof buf, 500);
    ASSERT_TRUE(s->meta());
    EXPECT_EQ(streamTitleOf(*s->meta()), "Velmora Test Title");
    EXPECT_GT(sound, 0u);
    EXPECT_EQ(s->filePosition(FILEPOS_END), o.bufferBytes); // a live stream has no length
    s.reset();

    // FFmpeg takes the live sound through our I/O context.
    NetOptions plain = o;
    auto live = openWhenLive(plain);
    ASSERT_TRUE(live);
    AvioReader reader(*live, 3000);
    AVFormatContext* fmt = avformat_alloc_context();
    fmt->pb = reader.context();
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    const char* hint = ffmpegFormatFor(live->contentType());
    ASSERT_STREQ(hint, "mp3");
    ASSERT_EQ(avformat_open_input(&fmt, nullptr, av_find_input_format(hint), nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    int packets = 0;
    while (packets < 10 && av_read_frame(fmt, pkt) >= 0) {
        EXPECT_GT(pkt->size, 0);
        ++packets;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    EXPECT_EQ(packets, 10);
    avformat_close_input(&fmt);
}
