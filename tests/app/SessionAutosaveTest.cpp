// The background saves of config.ini and Playlist.vpl: a change reaches the
// disk within two seconds, nothing is written while nothing changes, a
// failing write is reported once and tried again at the next change, and the
// exit save waits for the write under way. Then the same in the real windows.

#include "app/SessionAutosave.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "common/AtomicFile.h"
#include "common/ProfileFile.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/ui/PlaylistWindow.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "ui/Messages.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

using namespace velmora;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct Folder : test::TempDir {
    Folder() : TempDir("velmora-autosave") {}
    fs::path config() const { return path() / "config.ini"; }
    std::int32_t volumeOnDisk() const {
        return ProfileFile::load(config()).readInteger("Playback", "Volume", -1);
    }
};

ConfigValues defaults() {
    return ConfigReader(ProfileFile{}, {1280, 1024}).readAll();
}

ino_t inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Runs the checks a few times and lets every result arrive.
void checkSeveralTimes(app::SessionAutosave& autosave) {
    for (int i = 0; i < 3; ++i) {
        autosave.checkNow();
        test::deliverPostedEvents();
    }
}

} // namespace

TEST(SessionAutosave, AChangeIsWrittenWithinTwoSecondsAndNothingWhileNothingChanges) {
    Folder folder;
    ASSERT_TRUE(writeFileAtomically(folder.config(), "[Mine]\nNote=kept\n[Playback]\nVolume=82\n"));
    ConfigValues state = defaults();
    app::SessionAutosave autosave({});
    QSignalSpy written(&autosave, &app::SessionAutosave::written);
    autosave.watchConfig(folder.config(), [&] { return state; });
    autosave.start();

    // Unchanged settings: checks run, the file is not replaced.
    const ino_t before = inode(folder.config());
    checkSeveralTimes(autosave);
    EXPECT_EQ(written.count(), 0);
    EXPECT_EQ(inode(folder.config()), before);

    // One change, left to the timer.
    state.setInteger(ConfigKey::PlaybackVolume, 37);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(test::qtWaitFor([&] { return folder.volumeOnDisk() == 37; }, 2000ms))
        << "not on disk after " << clock.elapsed() << " ms";
    EXPECT_EQ(ProfileFile::load(folder.config()).readString("Mine", "Note", ""), "kept");

    // A burst (a slider dragged): fewer writes than changes, the last value lands.
    ASSERT_TRUE(test::qtWaitFor([&] { return written.count() == 1; }));
    for (int v = 40; v < 60; ++v) {
        state.setInteger(ConfigKey::PlaybackVolume, v);
        test::qtWaitFor([] { return false; }, 20ms);
    }
    EXPECT_TRUE(test::qtWaitFor([&] { return folder.volumeOnDisk() == 59; }, 2000ms));
    EXPECT_LT(written.count(), 1 + 20);
}

TEST(SessionAutosave, AFailedWriteIsReportedOnceAndTriedAgainAtTheNextChange) {
    Folder folder;
    ASSERT_TRUE(writeFileAtomically(folder.config(), "[Playback]\nVolume=82\n"));
    fs::permissions(folder.config(), fs::perms(0444)); // refused for root too
    ConfigValues state = defaults();
    std::vector<std::string> reports;
    app::SessionAutosave autosave([&](const std::string& m) { reports.push_back(m); });
    QSignalSpy written(&autosave, &app::SessionAutosave::written);
    autosave.watchConfig(folder.config(), [&] { return state; });
    const auto attempts = [&](int n) {
        return test::qtWaitFor([&] {
            autosave.checkNow();
            return written.count() >= n;
        });
    };

    state.setInteger(ConfigKey::PlaybackVolume, 10);
    ASSERT_TRUE(attempts(1));
    EXPECT_FALSE(written.at(0).at(1).toBool());
    ASSERT_TRUE(test::qtWaitFor([&] { return reports.size() == 1; }));
    EXPECT_NE(reports[0].find(folder.config().string()), std::string::npos) << reports[0];

    // Failing again: tried, not reported again.
    state.setInteger(ConfigKey::PlaybackVolume, 11);
    ASSERT_TRUE(attempts(2));
    test::deliverPostedEvents();
    EXPECT_EQ(reports.size(), 1u);
    // Not retried by itself while nothing changes.
    fs::permissions(folder.config(), fs::perms(0644));
    checkSeveralTimes(autosave);
    EXPECT_EQ(written.count(), 2);
    EXPECT_EQ(folder.volumeOnDisk(), 82);

    // The next change is written.
    state.setInteger(ConfigKey::PlaybackVolume, 12);
    ASSERT_TRUE(attempts(3));
    EXPECT_EQ(folder.volumeOnDisk(), 12);
    // After a success, a new failure is reported again.
    fs::permissions(folder.config(), fs::perms(0444));
    state.setInteger(ConfigKey::PlaybackVolume, 13);
    ASSERT_TRUE(attempts(4));
    EXPECT_TRUE(test::qtWaitFor([&] { return reports.size() == 2; }));
    EXPECT_EQ(folder.volumeOnDisk(), 12);
}

TEST(SessionAutosave, AWriteThatThrowsIsAFailedWriteLikeAnyOther) {
    std::vector<std::string> reports;
    app::SessionAutosave autosave([&](const std::string& m) { reports.push_back(m); });
    QSignalSpy written(&autosave, &app::SessionAutosave::written);
    bool due = true;
    autosave.watch("thrower", [&]() -> app::SessionAutosave::Write {
        if (!std::exchange(due, false)) return {};
        return [](std::string*) -> bool { throw std::runtime_error("no memory left"); };
    });
    ASSERT_TRUE(test::qtWaitFor([&] {
        autosave.checkNow();
        return written.count() == 1 && !reports.empty();
    }));
    EXPECT_FALSE(written.at(0).at(1).toBool());
    EXPECT_NE(reports[0].find("no memory left"), std::string::npos);
}

// The failure is said in a modal box, whose own event loop runs until the
// user answers: the saves go on meanwhile.
TEST(SessionAutosave, SavesGoOnWhileAFailureIsShown) {
    Folder folder;
    ASSERT_TRUE(writeFileAtomically(folder.config(), "[Playback]\nVolume=82\n"));
    fs::permissions(folder.config(), fs::perms(0444));
    ConfigValues state = defaults();
    bool savedWhileShown = false;
    int shown = 0;
    app::SessionAutosave autosave([&](const std::string&) {
        ++shown;
        // The user mends the file and changes the volume; the box is still open.
        fs::permissions(folder.config(), fs::perms(0644));
        state.setInteger(ConfigKey::PlaybackVolume, 66);
        savedWhileShown = test::qtWaitFor([&] { return folder.volumeOnDisk() == 66; });
    });
    autosave.watchConfig(folder.config(), [&] { return state; });
    autosave.start();
    state.setInteger(ConfigKey::PlaybackVolume, 10);
    ASSERT_TRUE(test::qtWaitFor([&] { return shown == 1; }));
    EXPECT_TRUE(savedWhileShown);
}

TEST(SessionAutosave, ThePlaylistIsWrittenOnlyWhenItsRowsChange) {
    Folder folder;
    const fs::path vpl = folder.path() / "Playlist.vpl";
    playlist::Playlist list;
    list.AddFile("/music/a.mp3");
    list.AddFile("/music/b.ogg");
    int formatted = 0;
    app::SessionAutosave autosave({});
    QSignalSpy written(&autosave, &app::SessionAutosave::written);
    autosave.watchPlaylist(
        vpl, [&] { return list.revision(); },
        [&] {
            ++formatted;
            return playlist::formatVpl(list);
        },
        list.revision());

    // Selecting and focusing rows is no change of the file.
    list.setSelected(1, true);
    list.setItemIndex(1);
    checkSeveralTimes(autosave);
    EXPECT_EQ(formatted, 0);
    EXPECT_FALSE(fs::exists(vpl));

    list.AddFile("/music/c.flac");
    list.exchangeRows(0, 2);
    ASSERT_TRUE(test::qtWaitFor([&] {
        autosave.checkNow();
        return written.count() == 1;
    }));
    EXPECT_EQ(formatted, 1);
    playlist::Playlist back;
    ASSERT_EQ(playlist::ReadPlaylistFile(back, vpl), playlist::PlaylistIoResult::Ok);
    ASSERT_EQ(back.count(), 3);
    EXPECT_EQ(back.rowText(0), "/music/c.flac");
    EXPECT_EQ(back.rowText(2), "/music/a.mp3");
    checkSeveralTimes(autosave);
    EXPECT_EQ(formatted, 1);
}

TEST(SessionAutosave, TheExitSaveWaitsForTheWriteUnderWayAndDropsTheQueuedOne) {
    app::SessionAutosave autosave({});
    QSignalSpy written(&autosave, &app::SessionAutosave::written);
    std::atomic<bool> firstStarted{false}, firstEnded{false}, secondRan{false};
    std::atomic<bool> release{false};
    std::thread::id writer;
    bool firstDue = true, secondDue = true;
    autosave.watch("first", [&]() -> app::SessionAutosave::Write {
        if (!std::exchange(firstDue, false)) return {};
        return [&](std::string*) {
            writer = std::this_thread::get_id();
            firstStarted = true;
            test::waitFor([&] { return release.load(); });
            firstEnded = true;
            return true;
        };
    });
    autosave.watch(
        "second",
        [&]() -> app::SessionAutosave::Write {
            if (!std::exchange(secondDue, false)) return {};
            return [&](std::string*) { return secondRan = true; };
        },
        [&] { secondDue = true; });
    autosave.checkNow();
    ASSERT_TRUE(test::waitFor([&] { return firstStarted.load(); }));
    EXPECT_NE(writer, std::this_thread::get_id()); // off the UI thread

    std::thread releaser([&] {
        std::this_thread::sleep_for(300ms);
        release = true;
    });
    autosave.finish();
    EXPECT_TRUE(firstEnded); // waited for
    releaser.join();
    test::deliverPostedEvents();
    EXPECT_FALSE(secondRan);       // dropped
    EXPECT_EQ(written.count(), 0); // settled by the exit save, not reported
    EXPECT_FALSE(autosave.running());

    // An exit that was called off: the dropped write is handed out again.
    autosave.resume();
    EXPECT_TRUE(autosave.running());
    EXPECT_TRUE(test::qtWaitFor([&] {
        autosave.checkNow();
        return written.count() == 1;
    }));
    EXPECT_TRUE(secondRan);
}

// The real windows: a moved window, the volume and an added file reach the
// disk while the program runs, without any close.
TEST(SessionAutosave, TheWindowsSettingsAndPlaylistAreSavedWhileTheProgramRuns) {
    Folder folder;
    app::ProgramWindows windows({}, folder.path());
    ASSERT_NE(windows.autosave(), nullptr);
    EXPECT_TRUE(windows.autosave()->running());
    MainWindow& f = windows.mainWindow();
    f.tbVolume->setValue(33);
    f.move(123, 77);
    windows.instances().playlist->playlist().AddFile("/music/one.mp3");
    const auto saved = [&] {
        const ProfileFile config = ProfileFile::load(folder.config());
        playlist::Playlist back;
        return config.readInteger("Playback", "Volume", -1) == 33 &&
               config.readInteger("General", "Left", -1) == 123 &&
               config.readInteger("General", "Top", -1) == 77 &&
               playlist::ReadPlaylistFile(back, folder.path() / "Playlist.vpl") ==
                   playlist::PlaylistIoResult::Ok &&
               back.count() == 1 && back.rowText(0) == "/music/one.mp3";
    };
    EXPECT_TRUE(test::qtWaitFor(saved));
    // The exit save still writes both, after the background saves stopped.
    f.tbVolume->setValue(44);
    EXPECT_TRUE(f.FormCloseQuery());
    EXPECT_FALSE(windows.autosave()->running());
    EXPECT_EQ(folder.volumeOnDisk(), 44);
}

// Files that could not be read at start-up are left alone in the background
// too (the user may mend them), and nothing is said beyond the start-up message.
TEST(SessionAutosave, FilesUnreadableAtStartAreNotReplacedInTheBackground) {
    Folder folder;
    fs::create_directories(folder.config() / "keep");
    fs::create_directories(folder.path() / "Playlist.vpl" / "keep");
    std::vector<QString> shown;
    ui::setMessagePresenter([&](QMessageBox::Icon, const QString& m) { shown.push_back(m); });
    {
        app::ProgramWindows windows({}, folder.path());
        windows.reportReadProblems();
        const std::size_t atStart = shown.size();
        QSignalSpy written(windows.autosave(), &app::SessionAutosave::written);
        windows.mainWindow().tbVolume->setValue(21);
        windows.instances().playlist->playlist().AddFile("/music/one.mp3");
        checkSeveralTimes(*windows.autosave());
        EXPECT_EQ(written.count(), 0);
        EXPECT_EQ(shown.size(), atStart);
    }
    ui::setMessagePresenter({});
    EXPECT_TRUE(fs::is_directory(folder.config() / "keep"));
    EXPECT_TRUE(fs::is_directory(folder.path() / "Playlist.vpl" / "keep"));
}
