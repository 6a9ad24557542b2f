// The main window and its siblings on the offscreen platform: settings read
// at creation, the close query's config.ini, window commands, the watchdog.

#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "common/AtomicFile.h"
#include "common/ProfileFile.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "options/ui/OptionsWindow.h"
#include "playlist/ui/PlaylistWindow.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "tags/editor/TagEditorWindow.h"
#include "ui/Messages.h"
#include "vis/ui/VisualizerWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// A program folder for one test: ProgramWindows gets its path, so the config.ini read and written
// is the test's own.
struct ProgramFolder : test::TempDir {
    ProgramFolder() : TempDir("velmora-app") {}
    void writeConfig(const std::string& text) const {
        // A failed ASSERT leaves only this helper: the test is marked as failed, but its body goes
        // on.
        ASSERT_TRUE(writeFileAtomically(path() / "config.ini", text));
    }
    // Loads the file anew at each call, so a test sees what is on the disk and not what the
    // windows hold in memory.
    ProfileFile config() const { return ProfileFile::load(path() / "config.ini"); }
};

QSize screen() {
    return QGuiApplication::primaryScreen()->geometry().size();
}

} // namespace

TEST(MainWindow, FirstStartWithoutConfigUsesTheDefaults) {
    ProgramFolder folder;
    app::ProgramWindows windows({}, folder.path());
    MainWindow& f = windows.mainWindow();
    EXPECT_EQ(f.size(), QSize(400, 170));
    // Each half is rounded on its own: a screen of 600 and a design of 171 would give 300 - 85 =
    // 215, where halving the difference gives 214.
    EXPECT_EQ(f.y(), screen().height() / 2 - MainWindow::kDesignedHeight / 2);
    EXPECT_EQ(f.x(), screen().width() / 2 - MainWindow::kDesignedWidth / 2);
    EXPECT_EQ(f.tbVolume->value(), 82);
    EXPECT_EQ(f.tbBalance->value(), 0);
    EXPECT_EQ(f.tbTempo->value(), 0);
    EXPECT_EQ(f.tbPitch->value(), 0);
    EXPECT_EQ(f.tbSamplerate->value(), 44100);
    EXPECT_EQ(f.outputFreq, 44100u);
    EXPECT_FALSE(f.player().repeat());
    // The main window is not shown in this test, so isVisible() would be false for both buttons;
    // isVisibleTo tells which one would appear with it.
    EXPECT_FALSE(f.btnRepeatOn->isVisibleTo(&f));
    EXPECT_TRUE(f.btnRepeatOff->isVisibleTo(&f));
    EXPECT_EQ(f.spectrumStyle, 2);
    EXPECT_EQ(f.lblInfo->text(), "");
    EXPECT_FALSE(f.progressBar->isEnabled());
    EXPECT_EQ(f.appDir.string().back(), '/');
    EXPECT_FALSE(windows.instances().playlist->isVisible());
}

TEST(MainWindow, StoredValuesAreClampedAndRunTheirHandlersInOrder) {
    ProgramFolder folder;
    // Volume and pitch lie beyond their bars' ends, the balance lies near the centre and the tempo
    // is in range. The lower-case [playback] must be found as well, so section names match
    // whatever their case.
    folder.writeConfig("[General]\nTop=10\nLeft=20\nWidth=500\nHeight=200\nTime Format=1\n"
                       "[playback]\nVolume=150\nBalance=7\nRepeat=2\nTempo=-30\nPitch=99\n"
                       "[Options]\nFrequency=48000\n[Playlist]\nVisible=1\nWidth=450\n");
    app::ProgramWindows windows({}, folder.path());
    MainWindow& f = windows.mainWindow();
    // Left is x and Top is y, so Top=10 and Left=20 end up as (20, 10).
    EXPECT_EQ(f.geometry(), QRect(20, 10, 500, 200));
    EXPECT_EQ(f.tbVolume->value(), 100);
    EXPECT_EQ(f.tbBalance->value(), 0); // 7 snaps to the centre
    EXPECT_EQ(f.tbTempo->value(), -30);
    EXPECT_EQ(f.tbPitch->value(), 30);
    // A stored 2 counts as on, just as 1 does.
    EXPECT_TRUE(f.player().repeat());
    EXPECT_TRUE(f.btnRepeatOn->isVisibleTo(&f));
    EXPECT_EQ(f.timeFormat, 1);
    EXPECT_EQ(f.outputFreq, 48000u);
    // The last bar that moved from its designed position was the pitch bar.
    EXPECT_EQ(f.lblInfo->text(), "Pitch = -30 semitones");
    EXPECT_TRUE(windows.instances().playlist->isVisible());
    EXPECT_EQ(windows.instances().playlist->width(), 450);
}

// The controls share one label, so each step checks that the last one moved has replaced the text
// before it.
TEST(MainWindow, SoundControlLabels) {
    ProgramFolder folder;
    app::ProgramWindows windows({}, folder.path());
    MainWindow& f = windows.mainWindow();
    f.tbBalance->setValue(-40);
    EXPECT_EQ(f.lblInfo->text(), "Balance: -40%");
    f.tbBalance->setValue(7);
    // The snap changes the bar itself and not just the text, so the label below reads 0% and not
    // 7%.
    EXPECT_EQ(f.tbBalance->value(), 0);
    EXPECT_EQ(f.lblInfo->text(), "Balance: 0%");
    f.tbTempo->setValue(-30);
    // The label shows the bar's value with its sign turned: -30 on the bar reads as 30%.
    EXPECT_EQ(f.lblInfo->text(), "Tempo = 30%");
    f.tbVolume->setValue(40);
    EXPECT_EQ(f.lblInfo->text(), "Volume: 40%");
    f.tbSamplerate->setValue(22050); // nothing loaded: no text
    EXPECT_EQ(f.lblInfo->text(), "Volume: 40%");
}

TEST(MainWindow, CloseQueryWritesTheSeventyFourKeysAndKeepsGain) {
    ProgramFolder folder;
    folder.writeConfig("[EQ]\nGain=7\n[Playback]\nRepeat=2\n[Options]\nLoadSkins=Mine\n");
    {
        // The windows live in a block of their own, so the file is examined after they are gone
        // and holds what a finished run leaves behind.
        app::ProgramWindows windows({}, folder.path());
        windows.mainWindow().tbVolume->setValue(55);
        // Showing the playlist makes its stored Visible key 1, which is checked below.
        windows.mainWindow().btnPl->click(); // playlist shown
        ASSERT_TRUE(windows.mainWindow().FormCloseQuery());
    }
    const ProfileFile out = folder.config();
    std::size_t keys = 0;
    for (const auto& s : out.sections())
        keys += out.keys(s).size();
    // Repeat and LoadSkins are among the 74, so their hand-written lines are merged and not
    // counted twice; a duplicate or another foreign key would raise the sum above 75.
    EXPECT_EQ(keys, 75u); // 74 written + the hand-written Gain
    // The 2 from the file was read as on and is written back in the plain form, 1.
    EXPECT_EQ(out.readString("Playback", "Repeat", ""), "1");
    EXPECT_EQ(out.readInteger("Playback", "Volume", 0), 55);
    EXPECT_EQ(out.readInteger("EQ", "Gain", 0), 7);
    EXPECT_EQ(out.readString("Options", "LoadSkins", ""), "Mine");
    EXPECT_EQ(out.readString("Playlist", "Visible", ""), "1");
    EXPECT_EQ(out.sections().front(), "EQ"); // existing sections stay where they were
}

TEST(MainWindow, AFailedSettingsWriteIsReportedAndKeepsTheOldFile) {
    ProgramFolder folder;
    folder.writeConfig("[Playback]\nVolume=33\n");
    // The windows are made while the file can still be written, so start-up reads it as usual and
    // only the save meets the read-only mode.
    app::ProgramWindows windows({}, folder.path());
    // A read-only settings file is not replaced (for root as for a user).
    fs::permissions(folder.path() / "config.ini",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    QString reported;
    // The presenter takes the message in place of a message box, so the test can read the text.
    ui::setMessagePresenter([&](QMessageBox::Icon, const QString& m) { reported = m; });
    windows.mainWindow().tbVolume->setValue(90);
    // False refuses the close: the new volume of 90 is not on the disk, so the program stays open.
    EXPECT_FALSE(windows.mainWindow().FormCloseQuery());
    EXPECT_TRUE(reported.contains("config.ini")) << reported.toStdString();
    EXPECT_EQ(folder.config().readInteger("Playback", "Volume", 0), 33);
    // The presenter refers to a local variable, so it is taken out before that variable goes.
    ui::setMessagePresenter({});
}

TEST(MainWindow, ButtonsShowAndHideTheOtherWindows) {
    ProgramFolder folder;
    app::ProgramWindows windows({}, folder.path());
    auto& w = windows.instances();
    MainWindow& f = windows.mainWindow();
    // The main window must be on show: a child of a hidden window is never visible, and the repeat
    // checks at the end use isVisible().
    f.show();
    // Each window goes from hidden to shown and back with two clicks on its button. The first pair
    // names its type because the list's element type is deduced from it; the bare braces after it
    // convert to that type.
    for (auto [button, window] : {std::pair<QPushButton*, QWidget*>{f.btnEq, w.equalizer},
                                  {f.btnPl, w.playlist},
                                  {f.btnVis, w.visualizer},
                                  {f.btnOptions, w.options}}) {
        EXPECT_FALSE(window->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(window->isVisible()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(window->isVisible()) << button->text().toStdString();
    }
    // The Hide button of a tool window hides it.
    f.btnEq->click();
    // Makes sure the window is up first, or the check after the Hide click would pass without the
    // button doing anything.
    ASSERT_TRUE(w.equalizer->isVisible());
    QTest::mouseClick(w.equalizer->titlePanel()->hideButton(), Qt::LeftButton);
    EXPECT_FALSE(w.equalizer->isVisible());
    // Repeat flips and swaps the two buttons.
    f.btnRepeatOff->click();
    // One click on the "off" button must change the player's state and swap the buttons, so the
    // one on show always matches the state.
    EXPECT_TRUE(f.player().repeat());
    EXPECT_TRUE(f.btnRepeatOn->isVisible());
    EXPECT_FALSE(f.btnRepeatOff->isVisible());
}

TEST(MainWindow, HeapSwitchShowsTheCountsEverySecond) {
    ProgramFolder folder;
    app::ProgramWindows windows({"/HM"}, folder.path());
    auto& watchdog = windows.mainWindow().memoryWatchdog();
    EXPECT_TRUE(watchdog.timer().isActive());
    EXPECT_EQ(watchdog.timer().interval(), 1000);
    EXPECT_GT(watchdog.baseline(), 786432);
    // The timer's handler is called directly, so the test need not wait a second for the first
    // tick.
    watchdog.RamOpimizationTimerTimer();
    const QString text = windows.mainWindow().lblDebug->text();
    EXPECT_TRUE(text.startsWith("Velmora (Blocks=")) << text.toStdString();
    EXPECT_TRUE(text.contains(" Bytes=")) << text.toStdString();
    // The timer goes on after a tick, which the repeated display depends on.
    EXPECT_TRUE(watchdog.timer().isActive());
}

TEST(MainWindow, WithoutTheSwitchTheDebugLabelStaysEmpty) {
    ProgramFolder folder;
    app::ProgramWindows windows({"hm"}, folder.path()); // no "-" or "/": a file name
    // The tick is run by hand here too, so the label is empty because the switch is absent and not
    // because no tick has come yet.
    windows.mainWindow().memoryWatchdog().RamOpimizationTimerTimer();
    EXPECT_EQ(windows.mainWindow().lblDebug->text(), "");
}

TEST(MainWindow, StartUpOpensTheOutputAndListsTheRecordingInputs) {
    ProgramFolder folder;
    // Declared outside the block below so that it outlives the windows: a message during their
    // shutdown still has somewhere to go.
    std::vector<QString> shown;
    ui::setMessagePresenter([&](QMessageBox::Icon, const QString& m) { shown.push_back(m); });
    {
        app::ProgramWindows windows({}, folder.path());
        MainWindow& f = windows.mainWindow();
        // No message may come up while the windows are made; a failed output would show here and
        // in outputMissing.
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(windows.created());
        EXPECT_FALSE(f.outputMissing);
        EXPECT_TRUE(windows.engine().isInitialised());
        EXPECT_EQ(windows.engine().outputRate(), 44100u);
        EXPECT_EQ(f.floatFlag, audio::ChannelFlags::None); // probed before the output existed
        EXPECT_EQ(windows.engine().getConfig(audio::ConfigOption::NetPlaylist), 1u);
        EXPECT_EQ(windows.engine().getConfig(audio::ConfigOption::NetPrebuf), 0u);
        ASSERT_GE(f.cbInputs->count(), 1); // the silent driver has one capture source
        // The list's row and recordInput are the same number, so the chosen input is the selected
        // one.
        EXPECT_EQ(f.cbInputs->currentIndex(), f.recordInput);
        EXPECT_TRUE(f.btnRec->isEnabled());
        // Nothing has been recorded yet, so only the record button is enabled.
        EXPECT_FALSE(f.btnPlayRec->isEnabled());
        EXPECT_FALSE(f.btnClearRec->isEnabled());
    }
    ui::setMessagePresenter({});
}

TEST(MainWindow, FileIdTagsShowsAndHidesTheTagEditor) {
    ProgramFolder folder;
    app::ProgramWindows windows({}, folder.path());
    auto& w = windows.instances();
    // Shown only while the playlist has a focused row.
    emit w.playlist->fileIdTagsRequested();
    EXPECT_FALSE(w.tagEditor->isVisible());
    // The file a.mid is never created: an entry in the list is enough to give it a focused row,
    // whether or not the file can be opened.
    w.playlist->playlist().AddFile((folder.path() / "a.mid").string());
    emit w.playlist->fileIdTagsRequested();
    EXPECT_TRUE(w.tagEditor->isVisible());
    // The same signal hides the editor when it is already up.
    emit w.playlist->fileIdTagsRequested();
    EXPECT_FALSE(w.tagEditor->isVisible());
}

TEST(MainWindow, UnreadableSettingsAndPlaylistStartWithDefaultsAndAreReportedOnce) {
    ProgramFolder folder;
    // Folders where the files belong: reading them fails, as an I/O error would.
    fs::create_directories(folder.path() / "config.ini" / "keep");
    // The "keep" folder inside makes each of the two non-empty, so a plain remove cannot clear it
    // away, and the last checks can tell that nothing was replaced.
    fs::create_directories(folder.path() / "Playlist.vpl" / "keep");
    std::vector<QString> shown;
    ui::setMessagePresenter([&](QMessageBox::Icon, const QString& m) { shown.push_back(m); });
    {
        app::ProgramWindows windows({}, folder.path());
        ASSERT_TRUE(windows.created());
        EXPECT_TRUE(shown.empty()); // nothing while the windows are made (the splash is up)
        // The two problems are config.ini and Playlist.vpl.
        EXPECT_EQ(windows.readProblems().size(), 2u); // config.ini once, though read by each window
        EXPECT_EQ(windows.instances().playlist->playlist().count(), 0);
        EXPECT_EQ(windows.mainWindow().tbVolume->value(), 82); // the default
        // The message loop runs: the problems are told, in one message.
        ASSERT_TRUE(test::qtWaitFor([&] { return !shown.empty(); }));
        // The wait ends at the first message. Running what is still posted gives a second one the
        // chance to appear, so the count of one below means something.
        test::deliverPostedEvents();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].contains("config.ini") && shown[0].contains("Playlist.vpl") &&
                    shown[0].contains("Is a directory"))
            << shown[0].toStdString();
        // The exit save leaves both as they were: the playlist quietly (it was
        // reported at start-up), the settings with their error. The program
        // still ends, since a file it could not read is never replaced.
        shown.clear();
        // True here, while a settings file that was read but could not be written makes the query
        // return false.
        EXPECT_TRUE(windows.mainWindow().FormCloseQuery());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].contains("config.ini")) << shown[0].toStdString();
    }
    // Done after the block, so that messages from the windows' destruction still go to the list
    // and not to a message box.
    ui::setMessagePresenter({});
    EXPECT_TRUE(fs::is_directory(folder.path() / "config.ini" / "keep"));
    EXPECT_TRUE(fs::is_directory(folder.path() / "Playlist.vpl" / "keep"));
}
