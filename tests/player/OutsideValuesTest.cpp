// Values from outside the program reach the player checked: MPRIS2 calls on a
// real session bus (a private one, from dbus-run-session) sent by dbus-send
// with the extremes of their types, and numbers out of range in config.ini.
// The player plays on an output the test pulls, so positions stand still
// unless the test moves them.

#include "audio/Fixtures.h"
#include "audio/output/NullOutput.h"
#include "common/ConfigTable.h"
#include "player/Player.h"
#include "player/mpris/Mpris.h"
#include "playlist/Playlist.h"
#include "support/Process.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace velmora;
using player::MprisService;
using player::Player;
using player::PlayState;
using test::qtWaitFor;

namespace {

constexpr const char* kMax = "9223372036854775807";
constexpr const char* kMin = "-9223372036854775808";

struct BusReply {
    bool ok = false;
    std::string text; // the reply, or the error's name and message
};

class OutsideValues : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram("dbus-send") || !test::haveProgram("dbus-daemon"))
            GTEST_SKIP() << "dbus-send or dbus-daemon missing (bash scripts/deps.sh)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        auto null = std::make_unique<audio::NullOutput>();
        output = null.get();
        ASSERT_TRUE(engine.initWithOutput(std::move(null), 44100));
        player.setPlaylist(&list);
        list.AddFile(wav("first.wav", 10));
        list.AddFile(wav("second.wav", 10));
        MprisService::Hooks hooks;
        hooks.openUri = [this](const QString& uri) { opened << uri; };
        mpris = std::make_unique<MprisService>(player, std::move(hooks));
        QString why;
        ASSERT_TRUE(mpris->registerOnBus(&why)) << why.toStdString();
    }
    void TearDown() override {
        mpris.reset();
        player.release();
        engine.free();
    }

    std::string wav(const std::string& name, double seconds) {
        const std::string path = (dir / name).string();
        audio::test::writeWav(path, 44100, 2, std::uint64_t(seconds * 44100),
                              audio::test::sine(440, 0.5, 44100));
        return path;
    }

    // A method call from another process, answered while the event loop runs.
    BusReply call(const std::string& interfaceMethod, std::vector<std::string> args) {
        std::vector<std::string> argv{"dbus-send",
                                      "--session",
                                      "--print-reply",
                                      "--reply-timeout=20000",
                                      std::string("--dest=") + MprisService::kServiceName,
                                      MprisService::kObjectPath,
                                      interfaceMethod};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::filesystem::path log = dir / "bus.log";
        std::filesystem::remove(log);
        test::ChildStreams streams;
        streams.log = log;
        const pid_t pid = test::startProgram(argv, streams);
        int status = -1;
        EXPECT_TRUE(qtWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                              std::chrono::seconds(30)));
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return {WIFEXITED(status) && WEXITSTATUS(status) == 0, text.str()};
    }
    BusReply playerCall(const std::string& method, std::vector<std::string> args) {
        return call(std::string("org.mpris.MediaPlayer2.Player.") + method, std::move(args));
    }
    BusReply setProperty(const std::string& name, const std::string& value) {
        return call("org.freedesktop.DBus.Properties.Set",
                    {"string:org.mpris.MediaPlayer2.Player", "string:" + name, "variant:" + value});
    }

    // The position the desktop is shown, in seconds.
    double position() { return double(mpris->positionUs()) / 1e6; }
    std::string track() { return "objpath:" + mpris->trackId().toStdString(); }

    test::TempDir dir;
    audio::Engine engine;
    audio::NullOutput* output = nullptr;
    playlist::Playlist list;
    Player player{engine, "fakesink sync=true"};
    std::unique_ptr<MprisService> mpris;
    QStringList opened;
};

} // namespace

// Seek past the end is Next, before the start is the start; SetPosition
// outside the track, or for a track that no longer plays, does nothing. The
// offsets are the ends of the 64-bit range, where a sum wraps.
TEST_F(OutsideValues, SeekAndSetPositionAtTheEndsOfTheRange) {
    QSignalSpy started(&player, &Player::itemStarted);
    player.playRow(0);
    player.pauseResume(); // paused: the position only moves when seeked
    ASSERT_EQ(player.state(), PlayState::Paused);

    ASSERT_TRUE(playerCall("SetPosition", {track(), "int64:4000000"}).ok);
    EXPECT_NEAR(position(), 4.0, 0.05);
    const std::string firstTrack = track();

    struct Case {
        const char* what;
        const char* method;
        std::vector<std::string> args;
        double seconds; // where the first track then stands
    };
    const Case cases[] = {
        {"SetPosition past the end", "SetPosition", {firstTrack, std::string("int64:") + kMax}, 4},
        {"SetPosition at the lowest", "SetPosition", {firstTrack, std::string("int64:") + kMin}, 4},
        {"SetPosition just before 0", "SetPosition", {firstTrack, "int64:-1"}, 4},
        {"SetPosition just past the end", "SetPosition", {firstTrack, "int64:10000001"}, 4},
        {"SetPosition of another track",
         "SetPosition",
         {"objpath:/org/velmora/track/1", "int64:0"},
         4},
        {"SetPosition near the end", "SetPosition", {firstTrack, "int64:9900000"}, 9.9},
        {"Seek back by the lowest", "Seek", {std::string("int64:") + kMin}, 0},
        {"SetPosition at 2 s", "SetPosition", {firstTrack, "int64:2000000"}, 2},
        {"Seek back by 1 us", "Seek", {"int64:-1"}, 2},
        {"Seek back by 3 s", "Seek", {"int64:-3000000"}, 0},
        {"Seek forward by 0", "Seek", {"int64:0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BusReply reply = playerCall(c.method, c.args);
        EXPECT_TRUE(reply.ok) << reply.text;
        EXPECT_EQ(track(), firstTrack);
        EXPECT_NEAR(position(), c.seconds, 0.05);
    }

    // The largest step forward is past the end of any track: the next plays.
    ASSERT_TRUE(playerCall("SetPosition", {firstTrack, "int64:6000000"}).ok);
    started.clear();
    const BusReply reply = playerCall("Seek", {std::string("int64:") + kMax});
    EXPECT_TRUE(reply.ok) << reply.text;
    ASSERT_TRUE(qtWaitFor([&] { return started.count() > 0; }));
    EXPECT_EQ(started.last().at(0).toInt(), 1);
    EXPECT_EQ(list.CurrentSong, 1);
    EXPECT_LT(position(), 0.5);
}

// Volume and Rate take any double the bus carries: not-a-number is ignored,
// the rest is held to 0..1 (the rate cannot be changed from the bus).
TEST_F(OutsideValues, VolumeAndRateTakeAnyDouble) {
    player.playRow(0);
    struct Case {
        const char* value;
        int volume; // percent, as the volume bar shows it
    };
    const Case cases[] = {{"double:0.5", 50},    {"double:nan", 50},  {"double:inf", 100},
                          {"double:-inf", 0},    {"double:0.25", 25}, {"double:-1", 0},
                          {"double:1e308", 100}, {"double:-nan", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const BusReply reply = setProperty("Volume", c.value);
        EXPECT_TRUE(reply.ok) << reply.text;
        EXPECT_EQ(player.volume(), c.volume);
    }
    for (const char* rate : {"double:nan", "double:inf", "double:0", "double:-1e308"}) {
        SCOPED_TRACE(rate);
        EXPECT_TRUE(setProperty("Rate", rate).ok);
        EXPECT_EQ(player.state(), PlayState::Playing);
        EXPECT_NEAR(position(), 0.0, 0.05);
    }
}

// OpenUri takes file:// URIs of files Velmora plays or playlists and http(s)
// streams; anything else is the standard invalid-arguments error, and
// nothing reaches the playlist.
TEST_F(OutsideValues, OpenUriTakesPlayableFilesAndStreamsOnly) {
    const std::string song = wav("a song.wav", 1);
    {
        std::ofstream(dir / "list.m3u") << song << "\n";
        std::ofstream(dir / "notes.txt") << "text\n";
    }
    std::filesystem::create_directory(dir / "folder.mp3");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    const auto uri = [](const std::filesystem::path& p) {
        return QUrl::fromLocalFile(QString::fromStdString(p.string()))
            .toString(QUrl::FullyEncoded)
            .toStdString();
    };
    const std::string songUri = uri(song);
    const std::string listUri = uri(dir / "list.m3u");
    struct Case {
        std::string uri;
        std::string opened; // what the playlist is given; empty: refused
    };
    const std::vector<Case> cases = {
        {songUri, songUri},
        {listUri, listUri},
        {"file://localhost" + songUri.substr(7), songUri},
        {"file://" + song, songUri}, // the space left as it is
        {uri(dir / "x" / ".." / "a song.wav"), songUri},
        {"http://127.0.0.1:8000/stream", "http://127.0.0.1:8000/stream"},
        {"https://radio.example/live.mp3", "https://radio.example/live.mp3"},
        {"relative.mp3", ""},
        {"../../etc/passwd", ""},
        {"file:a song.wav", ""},
        {"javascript:alert(1)", ""},
        {"data:audio/mpeg;base64,SUQzBAAAAAAAI1RTU0UAAAAPAAADTGF2ZjU4Ljc2LjEwMAAAAAAAAAAAAAAA", ""},
        {"smb://server/share/song.mp3", ""},
        {"ftp://server/song.mp3", ""},
        {"http:///no-host.mp3", ""},
        {"file:///etc/passwd", ""},
        {uri(dir / "missing.mp3"), ""},
        {uri(dir / "notes.txt"), ""},
        {uri(dir / "folder.mp3"), ""},
        {uri(dir / "pipe.mp3"), ""},
        {"file://elsewhere" + song, ""},
        {songUri + "?x=1", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        opened.clear();
        const BusReply reply = playerCall("OpenUri", {"string:" + c.uri});
        if (c.opened.empty()) {
            EXPECT_FALSE(reply.ok);
            EXPECT_NE(reply.text.find("org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos)
                << reply.text;
            EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
        } else {
            EXPECT_TRUE(reply.ok) << reply.text;
            EXPECT_EQ(opened, QStringList{QString::fromStdString(c.opened)});
        }
    }
    EXPECT_EQ(list.count(), 2); // the hook adds; nothing else did
}

// A row number read from config.ini at the ends of the 32-bit range: Next
// and Previous (which add or take 1) still move within the list; a number
// below -1 is no row, as -1 is.
TEST_F(OutsideValues, AStoredCurrentSongAtTheEndsOfTheRangeStillPlaysNextAndPrevious) {
    struct Case {
        const char* stored;
        int afterNext, afterPrevious;
    };
    for (const Case c : {Case{"2147483647", 0, 1}, Case{"-2147483648", 0, -2}}) {
        SCOPED_TRACE(c.stored);
        const ConfigReader config(
            ProfileFile::parse(std::string("[Playlist]\nCurrentSong=") + c.stored + "\n"),
            {1280, 1024});
        list.CurrentSong = config.integer(ConfigKey::PlaylistCurrentSong);
        player.next();
        EXPECT_EQ(list.CurrentSong, c.afterNext);
        list.CurrentSong = config.integer(ConfigKey::PlaylistCurrentSong);
        player.previous();
        EXPECT_EQ(list.CurrentSong, c.afterPrevious); // -2: no row, nothing plays
    }
}

namespace {

// A session bus of the test's own, for the whole run: nothing from the
// desktop the tests run on answers or listens on it.
class PrivateBus {
public:
    PrivateBus() {
        if (!test::haveProgram("dbus-daemon")) return;
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        test::ChildStreams streams;
        streams.out = out[1];
        pid_ = test::startProgram({"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                                  streams);
        ::close(out[1]);
        std::string address;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(out[0]);
        if (!address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateBus() { test::stopProgram(pid_); }

private:
    pid_t pid_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    const PrivateBus bus; // before Qt first asks for the session bus
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
