// The visualizer window and the options window's "Visualizer" tab together:
// the stored choice restored and started, "None" ending the plug-in and
// emptying both lists, a new track restarting the one instance, full screen
// and back at 400 x 250, and real frames of a playing song in the panel.
#include "vis/ui/VisualizerWindow.h"
#include "options/ui/ActorConfigDialog.h"
#include "options/ui/VisualizerPage.h"
#include "player/Player.h"
#include "playlist/Playlist.h"
#include "vis/plugins/LibvisualHost.h"
#include "vis/plugins/ProjectMHost.h"

#include "audio/Fixtures.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "common/ProfileFile.h"
#include "ui/Messages.h"

using namespace velmora;
using namespace velmora::vis::plugins;
using velmora::options::VisualizerPage;
using velmora::test::qtWaitFor;

namespace {

// Parses the text exactly as a stored profile would be, against a fixed 1024 x 768 screen, so
// nothing read from it depends on the display the test runs on.
ConfigReader configOf(const std::string& text) {
    return ConfigReader(ProfileFile::parse(text), ScreenSize{1024, 768});
}

// Matches the whole text and returns the first such row. A text that is not listed gives -1, so
// callers assert the row is at least 0 before they select it.
int rowOf(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return i;
    return -1;
}

// The share of the panel's pixels that are not black.
double litShare(QWidget* panel) {
    // Grabbing makes the widget paint itself into an image. The loops use the image's own size
    // rather than the widget's, because a grab may be larger than the widget on a scaled display.
    const QImage image = panel->grab().toImage();
    std::size_t lit = 0;
    // The mask drops the alpha byte: opaque black 0xFF000000 becomes 0 and counts as dark, while
    // 0xFF000001 counts as lit.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += (image.pixel(x, y) & 0x00FFFFFFu) != 0;
    // An empty image divides 0 by 1 and gives 0 instead of dividing by zero. 500 lit pixels of a
    // 400 x 250 image give 0.005.
    return double(lit) / double(std::max(1, image.width() * image.height()));
}

// Sets up an engine, a player on it and, once make() is called, a shown visualizer with its
// options page. TearDown runs while the window and page still exist. The members then go in
// reverse order: page, window, player, list, engine and last the temporary folder, so a page that
// saves its settings as it is destroyed still has a folder to write to.
class VisualizerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here is fatal, so the test body does not run without an engine; TearDown runs
        // all the same.
        ASSERT_TRUE(engine.init(-1, 44100));
        player.setPlaylist(&list);
    }
    void TearDown() override {
        // The player was built on the engine, so it lets go before the engine is freed.
        player.release();
        engine.free();
    }
    // A visualizer shown with a page attached, from stored Options keys.
    void make(const std::string& options) {
        // The text ends inside the [Options] section, so callers pass bare "Key=value" lines. An
        // empty string leaves each of those keys at its default.
        const ConfigReader config = configOf("[VisGen]\nVisible=1\n[Options]\n" + options);
        window = std::make_unique<VisualizerWindow>(config, &player);
        page = std::make_unique<VisualizerPage>(
            options::OptionsContext{config, &player, nullptr, dir.path()});
        // The window is shown before the page is attached, because a hidden visualizer starts
        // nothing and the restored choice would stay idle.
        window->show();
        page->attachVisualizer(window.get());
    }
    void playTone(double seconds = 20) {
        // Writes a mono 700 Hz sine at 22050 Hz; the default 20 seconds make 441000 samples. Row 0
        // is the tone only while the list is empty beforehand, so a test calls this once.
        const std::string path = dir.file("tone.wav");
        audio::test::writeWav(path, 22050, 1, std::uint64_t(seconds * 22050),
                              audio::test::sine(700, 0.8, 22050));
        list.AddEntry(path, "Tone", 0, ".wav", "Tester");
        player.playRow(0);
        ASSERT_TRUE(player.hasItem());
    }

    test::TempDir dir;
    audio::Engine engine;
    playlist::Playlist list;
    // The fake sink discards the sound, so no audio device is needed. With sync=true it still
    // keeps to the clock, so a tone of 20 seconds plays for 20 seconds and the visualizer has time
    // to draw it. The engine must be declared above the player that refers to it.
    player::Player player{engine, "fakesink sync=true"};
    std::unique_ptr<VisualizerWindow> window;
    std::unique_ptr<VisualizerPage> page;
};

} // namespace

TEST_F(VisualizerWindowTest, TheTabListsTheKindsAndResolutionsAsDesigned) {
    make("");
    ASSERT_EQ(page->cbVisType->count(), 3);
    EXPECT_EQ(page->cbVisType->itemText(0), "None");
    EXPECT_EQ(page->cbVisType->itemText(1), "projectM");
    EXPECT_EQ(page->cbVisType->itemText(2), "libvisual");
    // With no VisType key stored, the choice is None, which is why both lists are empty and the
    // runner stays idle below.
    EXPECT_EQ(page->cbVisType->currentIndex(), 0);
    EXPECT_EQ(page->cbScreenRes->itemText(0), "320X240");
    EXPECT_EQ(page->cbScreenRes->currentIndex(), 3); // 800x600 by default
    EXPECT_EQ(window->fullScreenSize(), QSize(800, 600));
    EXPECT_EQ(page->PluginList->count(), 0);
    EXPECT_EQ(page->VisModules->rowCount(), 0);
    EXPECT_EQ(window->runner().status(), PluginRunner::Status::Idle);
}

TEST_F(VisualizerWindowTest, StoredKeysRestoreKindPluginModuleAndStartIt) {
    // The stock presets' folder and its sixth preset.
    ProjectMKind kind({ProjectMKind::systemPresetFolder()});
    const std::vector<PluginEntry> folders = kind.findPlugins();
    // The row of the stock folder depends on which preset folders are installed, so it is looked
    // up by name. Starting from -1 lets the assertion below report a missing folder instead of
    // testing some other one.
    int stock = -1;
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folders[i].name == "presets_stock") stock = int(i);
    ASSERT_GE(stock, 0);
    // Rows count from 0, so ModSelect=5 is the sixth preset, and ScreenRes=2 is the 640 x 480
    // entry.
    make("VisType=1\nPlgSelect=" + std::to_string(stock) + "\nModSelect=5\nScreenRes=2\n");
    EXPECT_EQ(page->cbVisType->currentIndex(), 1);
    EXPECT_EQ(page->PluginList->currentRow(), stock);
    EXPECT_EQ(page->Descript->text(), "presets_stock");
    EXPECT_EQ(page->VisModules->currentRow(), 5);
    EXPECT_EQ(window->fullScreenSize(), QSize(640, 480));
    // Restoring the kind, the folder and the preset must add up to one start, not one for each
    // step.
    EXPECT_EQ(window->startedInstances(), 1);
    ConfigValues back;
    // Writing the page back unchanged must give the keys it was read from, or a mere start and
    // exit would alter the user's choice.
    page->writeConfig(back);
    EXPECT_EQ(std::get<std::int32_t>(back.get(ConfigKey::OptionsPlgSelect)), stock);
    EXPECT_EQ(std::get<std::int32_t>(back.get(ConfigKey::OptionsModSelect)), 5);
    EXPECT_EQ(std::get<std::int32_t>(back.get(ConfigKey::OptionsScreenRes)), 2);
    // A kind of the other system (Winamp's number) reads as None.
    window.reset();
    page.reset();
    make("VisType=3\n");
    EXPECT_EQ(page->cbVisType->currentIndex(), 0);
    EXPECT_EQ(window->startedInstances(), 0);
}

TEST_F(VisualizerWindowTest, NoneEndsThePluginAndEmptiesBothLists) {
    make("VisType=2\n");
    ASSERT_GT(page->PluginList->count(), 3);
    EXPECT_EQ(page->Descript->text(), "Available Module");
    EXPECT_EQ(page->VisModules->rowCount(), 1);
    // Loading happens on the runner's own thread, so Running is reached some time after make()
    // returns. Waiting for it means that None below ends a plug-in that is really running.
    ASSERT_TRUE(
        qtWaitFor([&] { return window->runner().status() == PluginRunner::Status::Running; }));
    page->cbVisType->setCurrentIndex(0);
    page->cbVisTypeChange(0);
    EXPECT_EQ(page->PluginList->count(), 0);
    EXPECT_EQ(page->VisModules->rowCount(), 0);
    EXPECT_TRUE(page->Descript->text().isEmpty());
    // Checked without waiting: the plug-in has ended by the time the change handler returns.
    EXPECT_EQ(window->runner().status(), PluginRunner::Status::Idle);
    window->StartPlugin(); // nothing chosen: nothing starts
    EXPECT_EQ(window->runner().status(), PluginRunner::Status::Idle);
}

TEST_F(VisualizerWindowTest, ANewTrackRestartsTheOneInstance) {
    // Threads are compared with the count from before, so the test does not assume that the
    // process starts with none.
    const int threadsBefore = PluginRunner::liveThreads();
    make("VisType=2\n");
    const int started = window->startedInstances();
    for (int track = 0; track < 5; ++track)
        window->StartPlugin(); // what every playItem does
    // Each start counts as a new instance, yet after five restarts just one thread is alive, which
    // shows that the former one was ended each time.
    EXPECT_EQ(window->startedInstances(), started + 5);
    EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore + 1);
    window->StopPlugin();
    // No wait here either: StopPlugin returns only once the thread is gone.
    EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore);
    // A hidden visualizer runs nothing, and starting it while hidden starts nothing.
    window->StartPlugin();
    window->hide();
    EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore);
    window->StartPlugin();
    EXPECT_EQ(window->runner().status(), PluginRunner::Status::Idle);
}

TEST_F(VisualizerWindowTest, TwoDoubleClicksComeBackAt400By250) {
    make("VisType=2\n");
    QTest::mouseDClick(window->panel(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(window->fullScreen());
    QTest::mouseDClick(window->panel(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(window->fullScreen());
    // Leaving full screen gives this fixed size, not the size the window had before the first
    // double click.
    EXPECT_EQ(window->size(), VisualizerWindow::kAfterFullScreen);
}

TEST_F(VisualizerWindowTest, TheAnalyzerDrawsThePlayingSongAndTheBackgroundAfterIt) {
    make("VisType=2\n");
    const int analyzer = rowOf(page->PluginList, "libvisual analyzer");
    ASSERT_GE(analyzer, 0);
    playTone();
    page->PluginList->setCurrentRow(analyzer);
    page->PluginListClick();
    ASSERT_TRUE(
        qtWaitFor([&] { return window->runner().showing() && window->runner().frames() > 3; }));
    // An analyzer lights only a small part of the panel, so the bar is low: on a 400 x 250 panel,
    // more than 500 pixels.
    ASSERT_TRUE(qtWaitFor([&] { return litShare(window->panel()) > 0.005; }));
    player.stop();
    // Stopping the player reaches the picture with a delay, so the test waits until the runner no
    // longer shows frames before it measures. After that not one pixel may be lit.
    ASSERT_TRUE(qtWaitFor([&] { return !window->runner().showing(); }));
    EXPECT_EQ(litShare(window->panel()), 0.0) << "nothing plays: the background";
}

TEST_F(VisualizerWindowTest, ProjectMDrawsThePlayingSongInThePanel) {
    ProjectMKind kind({ProjectMKind::systemPresetFolder()});
    const std::vector<PluginEntry> folders = kind.findPlugins();
    // Unlike the test of the stored keys, this falls back to row 0 when the stock folder is not
    // found.
    int stock = 0;
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folders[i].name == "presets_stock") stock = int(i);
    playTone();
    make("VisType=1\nPlgSelect=" + std::to_string(stock) + "\n");
    // A plug-in that fails early never reaches more than 10 frames, so the wait runs out and the
    // runner's failure text is printed with the assertion.
    ASSERT_TRUE(qtWaitFor([&] {
        return window->runner().status() != PluginRunner::Status::Starting &&
               window->runner().frames() > 10;
    })) << window->runner().failure();
    EXPECT_GT(litShare(window->panel()), 0.5);
}

namespace {

// How long to wait for projectM's frames: VELMORA_VIS_TEST_WAIT seconds
// (runs under valgrind), else 60 s.
std::chrono::milliseconds slowLimit() {
    // atoi gives 0 for text that is not a number, so "abc", "0" and "-5" all fall back to 60
    // seconds, while "300" waits 300.
    const char* seconds = std::getenv("VELMORA_VIS_TEST_WAIT");
    return std::chrono::seconds(seconds && std::atoi(seconds) > 0 ? std::atoi(seconds) : 60);
}

} // namespace

// What the user does with a running projectM: full screen on and off twice,
// then the window's close button while it draws, then a start again and the
// window destroyed (the program's end) while it draws. Every instance is
// ended and its thread joined; never two at once.
TEST_F(VisualizerWindowTest, ProjectMThroughFullScreenCloseAndTheWindowsEnd) {
    const int threadsBefore = PluginRunner::liveThreads();
    ProjectMKind kind({ProjectMKind::systemPresetFolder()});
    const std::vector<PluginEntry> folders = kind.findPlugins();
    int stock = 0;
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folders[i].name == "presets_stock") stock = int(i);
    // Ten minutes of tone, so that the song outlasts slow waits; frames are wanted during the
    // whole test.
    playTone(600);
    make("VisType=1\nPlgSelect=" + std::to_string(stock) + "\n");
    window->setFullScreenSize({320, 240});
    // Takes the frame count at the moment of the call and waits for three more, say from 40 to 43,
    // so frames drawn before a switch do not count. A failed runner ends the wait at once, so a
    // true result alone does not prove drawing; callers check the status as well.
    const auto drawsOn = [&] {
        const std::uint64_t frames = window->runner().frames();
        return qtWaitFor(
            [&] {
                return window->runner().status() == PluginRunner::Status::Failed ||
                       window->runner().frames() >= frames + 3;
            },
            slowLimit());
    };
    ASSERT_TRUE(drawsOn());
    // Where projectM cannot start at all, the test is skipped with the reason instead of failing.
    if (window->runner().status() == PluginRunner::Status::Failed)
        GTEST_SKIP() << window->runner().failure();
    for (int round = 0; round < 2; ++round) {
        QTest::mouseDClick(window->panel(), Qt::LeftButton, {}, QPoint(50, 50));
        ASSERT_TRUE(window->fullScreen());
        ASSERT_TRUE(drawsOn());
        QTest::mouseDClick(window->panel(), Qt::LeftButton, {}, QPoint(50, 50));
        ASSERT_FALSE(window->fullScreen());
        ASSERT_TRUE(drawsOn());
    }
    // Since drawsOn also accepts a failure, this is what shows that the plug-in survived both
    // rounds.
    EXPECT_EQ(window->runner().status(), PluginRunner::Status::Running);
    // The close button ("Hide"): the plug-in ends with the window.
    auto* hide = window->findChild<QToolButton*>("hideButton");
    ASSERT_NE(hide, nullptr);
    hide->click();
    // The click must end the thread, not just hide the window. The longer limit leaves time for a
    // slow frame in progress.
    ASSERT_TRUE(
        qtWaitFor([&] { return PluginRunner::liveThreads() == threadsBefore; }, slowLimit()));
    EXPECT_EQ(ProjectMKind::liveInstances(), 0);
    window->show();
    window->StartPlugin();
    ASSERT_TRUE(drawsOn());
    // The page goes first, then the window while its plug-in still draws. The counts are read
    // straight afterwards, so the window's destructor itself has to end and join the thread.
    page.reset();
    window.reset();
    EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore);
    EXPECT_EQ(ProjectMKind::liveInstances(), 0);
    // The highest count ever reached reveals an overlap during a restart, which the counts of 0
    // above would miss.
    EXPECT_EQ(ProjectMKind::mostInstancesAtOnce(), 1);
}

// libvisual's bumpscope, analyzer and jess each through full screen and
// back (a new frame size for the actor each time) while a song plays.
TEST_F(VisualizerWindowTest, ActorsThroughFullScreenAndBack) {
    const int threadsBefore = PluginRunner::liveThreads();
    playTone(600);
    make("");
    window->setFullScreenSize({320, 240});
    auto kind = std::make_shared<LibvisualKind>();
    // Unlike the projectM test, a failure does not end this wait early: it runs to the limit and
    // the first assertion prints the reason.
    const auto drawsOn = [&] {
        const std::uint64_t frames = window->runner().frames();
        return qtWaitFor([&] { return window->runner().frames() >= frames + 3; }, slowLimit());
    };
    for (const char* actor : {"bumpscope", "lv_analyzer", "jess"}) {
        SCOPED_TRACE(actor);
        // The actor is handed to the window directly, past the page, so the test does not depend
        // on rows or labels. Starting the next actor replaces the one still running; there is no
        // stop in between.
        window->setChoice(kind, {actor, {}, actor}, 0);
        window->StartPlugin();
        ASSERT_TRUE(drawsOn()) << window->runner().failure();
        window->toggleFullScreen();
        ASSERT_TRUE(drawsOn());
        window->toggleFullScreen();
        ASSERT_TRUE(drawsOn());
        EXPECT_EQ(window->runner().status(), PluginRunner::Status::Running);
    }
    window->StopPlugin();
    EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore);
}

namespace {

// A kind whose renderer the test holds in start() and whose clicks it counts.
struct Probe {
    // The mutex guards only the release flag. The other fields are atomic, because the test polls
    // them without a lock while the plug-in's thread writes them.
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> loading{false};
    // -1 means that no press has arrived yet, as a real position on the panel is not negative.
    std::atomic<int> clickX{-1}, clickY{-1};
};

// Blocks in start() until the test sets release, which stands for a plug-in that loads slowly, and
// writes each press into the shared Probe.
class ProbeRenderer : public Renderer {
public:
    explicit ProbeRenderer(Probe& probe) : probe_(probe) {}
    bool start(int, int, std::string*) override {
        // Set before blocking, so the test can see that loading has begun while start() is still
        // held.
        probe_.loading = true;
        std::unique_lock lock(probe_.mutex);
        // The predicate lets start() pass at once if release is already set, and sends it back to
        // sleep on a spurious wake-up.
        probe_.cv.wait(lock, [&] { return probe_.release; });
        probe_.loading = false;
        return true;
    }
    void resize(int, int) override {}
    void setModule(int) override {}
    void setTrack(const TrackFacts&) override {}
    void click(int x, int y) override {
        probe_.clickX = x;
        probe_.clickY = y;
    }
    void addAudio(const AudioBlock&) override {}
    bool render(vis::Surface& target) override {
        // The surface stays at 8 x 8 whatever size was asked for. The test below still expects
        // presses in 320 x 240 coordinates, so they are scaled by the requested frame size and not
        // by this surface.
        target.resize(8, 8);
        return true;
    }

private:
    Probe& probe_;
};

// Each start gets a fresh renderer, but all of them write to the same Probe, so the test can
// follow a restart without knowing which renderer is current.
class ProbeKind : public PluginKind {
public:
    explicit ProbeKind(Probe& probe) : probe_(probe) {}
    Kind kind() const override { return Kind::Libvisual; }
    std::vector<PluginEntry> findPlugins() const override { return {{"probe", {}, "probe"}}; }
    std::vector<std::string> modules(const PluginEntry&) const override { return {"probe"}; }
    std::unique_ptr<Renderer> makeRenderer(const PluginEntry&, int) const override {
        return std::make_unique<ProbeRenderer>(probe_);
    }

private:
    Probe& probe_;
};

} // namespace

// Starting returns while the plug-in still loads (the window goes on
// handling events), and a press on the panel reaches the plug-in in the
// frame's own pixels, full screen (a scaled frame) included.
TEST_F(VisualizerWindowTest, StartingNeverWaitsForLoadingAndPressesReachThePlugin) {
    make("");
    Probe probe;
    window->setChoice(std::make_shared<ProbeKind>(probe), {"probe", {}, "probe"}, 0);
    // If this call waited for loading, the test would hang here, because the release comes further
    // down on this same thread.
    window->StartPlugin();
    ASSERT_TRUE(qtWaitFor([&] { return probe.loading.load(); }));
    EXPECT_EQ(window->runner().status(), PluginRunner::Status::Starting);
    {
        // Changing the flag under the mutex keeps the wake-up from being lost between the
        // renderer's check of the flag and its going to sleep.
        const std::lock_guard guard(probe.mutex);
        probe.release = true;
    }
    probe.cv.notify_all();
    ASSERT_TRUE(
        qtWaitFor([&] { return window->runner().status() == PluginRunner::Status::Running; }));
    // In the window the frame has the panel's own size, so the press arrives unchanged at 30, 40.
    QTest::mouseClick(window->panel(), Qt::LeftButton, {}, QPoint(30, 40));
    ASSERT_TRUE(qtWaitFor([&] { return probe.clickX == 30 && probe.clickY == 40; }));
    window->setFullScreenSize({320, 240});
    window->toggleFullScreen();
    ASSERT_TRUE(qtWaitFor([&] { return window->panel()->width() > 400; }));
    // With a 1024 x 768 panel, for example, the press at 512, 384 becomes 512 * 320 / 1024 = 160
    // and 384 * 240 / 768 = 120. An odd panel size halves to a whole number and may land one pixel
    // off.
    const QSize panel = window->panel()->size();
    QTest::mouseClick(window->panel(), Qt::LeftButton, {},
                      QPoint(panel.width() / 2, panel.height() / 2));
    // The panel's middle is the frame's middle (within the rounding of a pixel).
    ASSERT_TRUE(qtWaitFor([&] {
        return std::abs(probe.clickX - 160) <= 1 && std::abs(probe.clickY - 120) <= 1;
    })) << probe.clickX
        << "," << probe.clickY;
    window->toggleFullScreen();
}

// The main window coming back from being minimised starts the plug-in again.
TEST_F(VisualizerWindowTest, RestoringTheProgramRestartsThePlugin) {
    make("VisType=2\n");
    QWidget mainWindow;
    window->restartOnRestoreOf(&mainWindow);
    const int started = window->startedInstances();
    // This event carries the old state. The main window itself was never minimised, so the event
    // reads as a change from minimised to normal. sendEvent delivers it before returning, so the
    // count can be checked at once.
    QWindowStateChangeEvent restored(Qt::WindowMinimized);
    QApplication::sendEvent(&mainWindow, &restored);
    EXPECT_EQ(window->startedInstances(), started + 1);
    // Here the old state is normal, as when a window is maximised, and nothing may restart.
    QWindowStateChangeEvent maximised(Qt::WindowNoState);
    QApplication::sendEvent(&mainWindow, &maximised);
    EXPECT_EQ(window->startedInstances(), started + 1) << "only a restore from minimised";
}

namespace {

// How much redder than blue the panel is (its mean red over its mean blue).
double redness(QWidget* panel) {
    const QImage image = panel->grab().toImage();
    // Both sums run over the same pixels, so their ratio equals the ratio of the means. A blue sum
    // below 1 is taken as 1, so a black panel gives 0 and a purely red one a very large number.
    double red = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            red += qRed(image.pixel(x, y));
            blue += qBlue(image.pixel(x, y));
        }
    return red / std::max(blue, 1.0);
}

} // namespace

// "Config" for a libvisual actor: a dialog of its parameters with fitting
// editors; a change reaches the running actor at once, closing keeps the
// values (and says so when they cannot be kept), and the next start of the
// actor has them.
TEST_F(VisualizerWindowTest, ActorConfigChangesTheRunningActorAndKeepsItsValues) {
    using options::ActorConfigDialog;
    make("VisType=2\n");
    const int bumpscope = rowOf(page->PluginList, "Bumpscope plugin");
    ASSERT_GE(bumpscope, 0);
    playTone();
    page->PluginList->setCurrentRow(bumpscope);
    page->PluginListClick();
    ASSERT_TRUE(qtWaitFor([&] { return window->runner().frames() > 3; }));
    page->btnConfigVisClick();
    ActorConfigDialog* dialog = page->actorConfigDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Bumpscope plugin");
    // Editors are found by an object name derived from the parameter's name, so the test does not
    // rely on their order in the dialog.
    auto* size = dialog->findChild<QSpinBox*>(ActorConfigDialog::editorName("light size"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->minimum(), 8);
    EXPECT_EQ(size->maximum(), 512);
    auto* cycle = dialog->findChild<QCheckBox*>(ActorConfigDialog::editorName("color cycle"));
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->text(), "Cycling colors");
    // Cycling is switched off first, since it would otherwise move the light away from the red
    // chosen below.
    cycle->setChecked(false);
    auto* swatch = dialog->findChild<QPushButton*>(ActorConfigDialog::editorName("color"));
    ASSERT_NE(swatch, nullptr);
    swatch->click();
    auto* chooser = dialog->findChild<QColorDialog*>("colourChooser");
    ASSERT_NE(chooser, nullptr);
    // The chooser is open without blocking the caller, so the test can set its colour and accept
    // it like a user.
    chooser->setCurrentColor(Qt::red);
    chooser->accept();
    EXPECT_EQ(swatch->text(), "#ff0000");
    // The running actor draws its light in red from its next frames.
    ASSERT_TRUE(qtWaitFor([&] { return redness(window->panel()) > 4; }))
        << redness(window->panel());
    dialog->close();
    const auto file = std::filesystem::path(dir.path()) / "VisPlugins" / "libvisual.ini";
    const ProfileFile ini = ProfileFile::load(file);
    EXPECT_EQ(ini.readString("bumpscope", "color", ""), "#ff0000");
    EXPECT_EQ(ini.readString("bumpscope", "color cycle", ""), "0");
    // The light size was never touched, yet it is stored: closing writes all the values, not just
    // the changed ones.
    EXPECT_EQ(ini.readString("bumpscope", "light size", ""), "256");

    // The next start of the actor sets them again.
    window->StartPlugin();
    ASSERT_TRUE(qtWaitFor([&] { return window->runner().frames() > 5; }));
    ASSERT_TRUE(qtWaitFor([&] { return redness(window->panel()) > 4; }));

    // A settings file that cannot be written: the values are not kept, and
    // the user is told.
    QStringList shown;
    // Collects the message instead of opening a box that would wait for a click.
    ui::setMessagePresenter([&](QMessageBox::Icon, const QString& text) { shown << text; });
    std::filesystem::remove(file);
    // A directory in the file's place makes writing fail even for a user whom file permissions do
    // not stop.
    std::filesystem::create_directory(file);
    page->btnConfigVisClick();
    ASSERT_NE(page->actorConfigDialog(), nullptr);
    page->actorConfigDialog()->close();
    // The presenter holds a reference to the local list, so it is taken out again before the test
    // ends.
    ui::setMessagePresenter({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("could not be kept")) << shown[0].toStdString();
}

TEST_F(VisualizerWindowTest, AnActorWithoutParametersSaysSo) {
    make("VisType=2\n");
    const int scope = rowOf(page->PluginList, "libvisual scope");
    ASSERT_GE(scope, 0);
    page->PluginList->setCurrentRow(scope);
    page->PluginListClick();
    page->btnConfigVisClick();
    options::ActorConfigDialog* dialog = page->actorConfigDialog();
    ASSERT_NE(dialog, nullptr);
    auto* none = dialog->findChild<QLabel*>("noSettings");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), "This actor has no settings.");
    dialog->close();
    // An actor with nothing to set must not leave a settings file behind when its dialog closes.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "VisPlugins" /
                                         "libvisual.ini"));
}

// A Config dialog still open when the program ends keeps its values too.
TEST_F(VisualizerWindowTest, AnOpenActorConfigKeepsItsValuesAtExit) {
    make("VisType=2\n");
    const int jakdaw = rowOf(page->PluginList, "Jakdaw plugin");
    ASSERT_GE(jakdaw, 0);
    page->PluginList->setCurrentRow(jakdaw);
    page->btnConfigVisClick();
    ASSERT_NE(page->actorConfigDialog(), nullptr);
    auto* zoom = page->actorConfigDialog()->findChild<QComboBox*>(
        options::ActorConfigDialog::editorName("zoom mode"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->itemText(0), "Zoom ripple");
    zoom->setCurrentIndex(3);
    // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the test
    // sends it itself.
    emit zoom->activated(3);
    // Destroying the page with its dialog still open has to save the values, and the file is read
    // directly afterwards.
    page.reset();
    const ProfileFile ini =
        ProfileFile::load(std::filesystem::path(dir.path()) / "VisPlugins" / "libvisual.ini");
    EXPECT_EQ(ini.readString("jakdaw", "zoom mode", ""), "3");
}

// Every kind of parameter gets its editor, and what the user sets in it
// reaches the actor and the settings file in the stored form.
TEST(ActorConfigDialog, EachKindOfParameterGetsItsEditorAndItsValuesGoBack) {
    using options::ActorConfigDialog;
    using Type = ActorParam::Type;
    test::TempDir dir;
    const auto file = std::filesystem::path(dir.path()) / "libvisual.ini";
    // The name also serves as the label. Range, choices and check box are filled in afterwards by
    // index, so the order of the list matters.
    auto param = [](std::string name, Type type, std::string value) {
        ActorParam p;
        p.name = p.label = std::move(name);
        p.type = type;
        p.value = std::move(value);
        return p;
    };
    std::vector<ActorParam> params{
        param("count", Type::Integer, "10"),    param("on", Type::Integer, "0"),
        param("mode", Type::Integer, "0"),      param("gain", Type::Float, "0.5"),
        param("rate", Type::Double, "1.25"),    param("words", Type::String, "hello"),
        param("tint", Type::Colour, "#102030"),
    };
    params[0].ranged = true;
    params[0].minimum = 1;
    params[0].maximum = 20;
    // An integer with choices is stored as the choice's value: the ticked box gives "1", and the
    // second entry of "mode" gives "5" although its row is 1.
    params[1].choices = {{"false", "0"}, {"true", "1"}};
    params[1].check = true;
    params[2].choices = {{"First", "0"}, {"Second", "5"}};
    params[3].ranged = true;
    params[3].maximum = 2;
    params[3].decimals = 2;
    ParamSettings applied;
    // Appends every reported change instead of replacing it, so a change reported twice, or not at
    // all, would show up in the comparison with the expected list.
    ActorConfigDialog dialog("sample", "Sample", params, file, [&](const ParamSettings& s) {
        applied.insert(applied.end(), s.begin(), s.end());
    });
    dialog.show();
    // A fatal assertion cannot be used in a lambda that returns a value, so a missing editor is
    // noted here and each caller asserts on its cast result.
    auto editor = [&](const char* name) {
        QWidget* w = dialog.findChild<QWidget*>(ActorConfigDialog::editorName(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    };
    auto* count = qobject_cast<QSpinBox*>(editor("count"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->maximum(), 20);
    count->setValue(30); // the spin box holds it to the actor's range
    auto* on = qobject_cast<QCheckBox*>(editor("on"));
    ASSERT_NE(on, nullptr);
    on->setChecked(true);
    auto* mode = qobject_cast<QComboBox*>(editor("mode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->itemText(1), "Second");
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    auto* gain = qobject_cast<QDoubleSpinBox*>(editor("gain"));
    ASSERT_NE(gain, nullptr);
    gain->setValue(1.25);
    auto* rate = qobject_cast<QDoubleSpinBox*>(editor("rate"));
    ASSERT_NE(rate, nullptr);
    rate->setValue(0.1);
    auto* words = qobject_cast<QLineEdit*>(editor("words"));
    ASSERT_NE(words, nullptr);
    // One key means one change, so "words" is reported once, as "hello!".
    QTest::keyClicks(words, "!");
    auto* tint = qobject_cast<QPushButton*>(editor("tint"));
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->text(), "#102030");
    tint->click();
    auto* chooser = dialog.findChild<QColorDialog*>("colourChooser");
    ASSERT_NE(chooser, nullptr);
    chooser->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
    chooser->accept();
    // In the order of the edits above. Numbers are stored without padding zeros ("0.1"), the count
    // of 30 as its limit 20, and the colour in lower case.
    const ParamSettings expected{{"count", "20"},    {"on", "1"},     {"mode", "5"},
                                 {"gain", "1.25"},   {"rate", "0.1"}, {"words", "hello!"},
                                 {"tint", "#abcdef"}};
    EXPECT_EQ(applied, expected);
    dialog.close();
    // Each parameter was edited once, in the order of the list, so what is read back from the file
    // equals the reported changes.
    EXPECT_EQ(loadActorSettings(file, "sample"), expected);
}
