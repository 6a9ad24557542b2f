// The windows joined once they all exist (offscreen, where a program places
// its windows itself): their places at a first start, snapping and clusters
// driven through the title panels and the size grip, and the hot keys'
// actions through the pressed handler.

#include "app/WindowBindings.h"
#include "app/HotKeys.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "common/AtomicFile.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "playlist/ui/PlaylistWindow.h"
#include "support/TempDir.h"
#include "tags/editor/TagEditorWindow.h"
#include "ui/MagnetGroup.h"
#include "ui/Magnifier.h"
#include "ui/Messages.h"
#include "vis/ui/VisualizerWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velmora;
using platform::textToHotKey;

namespace {

struct Program {
    test::TempDir folder{"velmora-bindings"};
    std::unique_ptr<app::ProgramWindows> windows;

    explicit Program(const std::string& config = {}) {
        ui::setMessagePresenter([](QMessageBox::Icon, const QString&) {});
        if (!config.empty()) writeFileAtomically(folder.path() / "config.ini", config);
        windows = std::make_unique<app::ProgramWindows>(std::vector<std::string>{}, folder.path());
        main().show();
    }
    ~Program() {
        windows.reset();
        ui::setMessagePresenter({});
    }
    MainWindow& main() { return windows->mainWindow(); }
    PlaylistWindow& playlist() { return *windows->instances().playlist; }
    EqualizerWindow& equalizer() { return *windows->instances().equalizer; }
    app::WindowBindings& bindings() { return *windows->bindings(); }
    ui::MagnetGroup& magnets() { return bindings().magnets(); }
    std::vector<snapping::MagnetId> cluster(QWidget& w) {
        auto c = magnets().registry().cluster(magnets().magnetOf(&w));
        std::sort(c.begin(), c.end());
        return c;
    }
    snapping::MagnetId id(QWidget& w) { return magnets().magnetOf(&w); }
    void press(const char* keys) { bindings().hotKeys().pressed(textToHotKey(keys)); }
};

void mouse(QWidget* w, QEvent::Type type, QPoint global, Qt::KeyboardModifiers mods = {}) {
    QMouseEvent event(type, w->mapFromGlobal(global), global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
    QApplication::sendEvent(w, &event);
}

// A drag as a hand makes it: press, a few steps, release.
void drag(QWidget* handle, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    mouse(handle, QEvent::MouseButtonPress, from, mods);
    for (int i = 1; i <= 4; ++i)
        mouse(handle, QEvent::MouseMove, from + (to - from) * i / 4, mods);
    mouse(handle, QEvent::MouseButtonRelease, to, mods);
}

QPoint titleOf(QWidget& w) {
    return w.geometry().topLeft() + QPoint(60, 8);
}

} // namespace

TEST(WindowBindings, AFirstStartDocksTheWindowsAroundTheMainWindowOnScreen) {
    Program p;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect main = p.main().geometry();
    const QRect playlist = p.playlist().geometry();
    const QRect equalizer = p.equalizer().geometry();
    // The playlist right under the main window, the equalizer in the same
    // column under it or above the main window; nothing covers the main
    // window; all on the screen.
    EXPECT_EQ(playlist.topLeft(), QPoint(main.left(), main.bottom() + 1));
    EXPECT_EQ(equalizer.left(), main.left());
    EXPECT_TRUE(equalizer.top() == playlist.bottom() + 1 || equalizer.bottom() + 1 == main.top());
    for (QWidget* w : std::initializer_list<QWidget*>{&p.playlist(), &p.equalizer(),
                                                      p.windows->instances().visualizer}) {
        EXPECT_TRUE(screen.contains(w->geometry())) << w->windowTitle().toStdString();
    }
    EXPECT_FALSE(playlist.intersects(main));
    EXPECT_FALSE(equalizer.intersects(main));

    // "Pl" shows it docked: the first click does not hide the main window,
    // and the playlist moves with it.
    p.main().btnPl->click();
    EXPECT_EQ(p.cluster(p.main()), (std::vector{p.id(p.main()), p.id(p.playlist())}));
}

TEST(WindowBindings, StoredPlacesAreKept) {
    Program p("[Playlist]\nVisible=1\nTop=40\nLeft=30\n[EQGen]\nTop=300\n");
    EXPECT_EQ(p.playlist().pos(), QPoint(30, 40));
    EXPECT_EQ(p.equalizer().y(), 300);
}

TEST(WindowBindings, ADraggedPlaylistSnapsFlushAndTheMainWindowDragsItAlong) {
    Program p("[General]\nTop=100\nLeft=50\n[Playlist]\nVisible=1\nTop=100\nLeft=600\n");
    ASSERT_EQ(p.main().geometry(), QRect(50, 100, 400, 170));
    // The playlist's title dragged to 15 pixels right of the main window.
    const QPoint grab = titleOf(p.playlist());
    drag(p.playlist().titlePanel(), grab, grab + QPoint(465 - 600, 3));
    EXPECT_EQ(p.playlist().pos(), QPoint(450, 100));
    EXPECT_EQ(p.cluster(p.main()), (std::vector{p.id(p.main()), p.id(p.playlist())}));

    // The main window dragged by (100, 40): the playlist follows at every step.
    const QPoint mainGrab = p.main().geometry().topLeft() + QPoint(200, 10);
    mouse(p.main().topPanel, QEvent::MouseButtonPress, mainGrab);
    for (int i = 1; i <= 4; ++i) {
        mouse(p.main().topPanel, QEvent::MouseMove, mainGrab + QPoint(25, 10) * i);
        EXPECT_EQ(p.playlist().pos(), p.main().pos() + QPoint(400, 0));
    }
    mouse(p.main().topPanel, QEvent::MouseButtonRelease, mainGrab + QPoint(100, 40));
    EXPECT_EQ(p.main().pos(), QPoint(150, 140));
    EXPECT_EQ(p.playlist().pos(), QPoint(550, 140));

    // Ctrl moves the playlist alone and freely: passing 5 pixels from the
    // main window's edge it does not snap, and it is no longer pulled along.
    const QPoint from = titleOf(p.playlist());
    mouse(p.playlist().titlePanel(), QEvent::MouseButtonPress, from, Qt::ControlModifier);
    mouse(p.playlist().titlePanel(), QEvent::MouseMove, from + QPoint(5, 0), Qt::ControlModifier);
    EXPECT_EQ(p.playlist().pos(), QPoint(555, 140));
    mouse(p.playlist().titlePanel(), QEvent::MouseMove, from + QPoint(60, 0), Qt::ControlModifier);
    mouse(p.playlist().titlePanel(), QEvent::MouseButtonRelease, from + QPoint(60, 0),
          Qt::ControlModifier);
    EXPECT_EQ(p.playlist().pos(), QPoint(610, 140));
    EXPECT_EQ(p.cluster(p.main()), (std::vector{p.id(p.main())}));
    drag(p.main().topPanel, mainGrab, mainGrab + QPoint(0, 200));
    EXPECT_EQ(p.playlist().pos(), QPoint(610, 140));
}

TEST(WindowBindings, AHiddenWindowLeavesItsClusterInEveryHidePath) {
    Program p("[General]\nTop=100\nLeft=50\n[Playlist]\nVisible=1\nTop=270\nLeft=50\n"
              "[EQGen]\nVisible=1\nTop=100\nLeft=450\n");
    ASSERT_EQ(p.cluster(p.main()).size(), 3u) << "shown docked: one cluster";
    // Its own "Hide" button, then the hot key that shows and hides it.
    p.playlist().titlePanel()->hideButton()->click();
    EXPECT_FALSE(p.playlist().isVisible());
    EXPECT_FALSE(p.magnets().registry().active(p.id(p.playlist())));
    p.press("Ctrl+Alt+E");
    EXPECT_FALSE(p.equalizer().isVisible());
    EXPECT_EQ(p.cluster(p.main()), (std::vector{p.id(p.main())}));
    // Dragging the main window pulls no hidden window along.
    const QPoint before = p.playlist().pos();
    drag(p.main().topPanel, titleOf(p.main()), titleOf(p.main()) + QPoint(80, 80));
    EXPECT_EQ(p.playlist().pos(), before);
    // Shown again ("Pl") where it is, away from the main window: alone.
    p.main().btnPl->click();
    EXPECT_TRUE(p.magnets().registry().active(p.id(p.playlist())));
    EXPECT_EQ(p.cluster(p.playlist()), (std::vector{p.id(p.playlist())}));
}

TEST(WindowBindings, TheGripResizesInStepsOfTenAndNeverBelowTheLeastSize) {
    Program p("[Playlist]\nVisible=1\nTop=300\nLeft=300\n");
    QWidget* grip = p.playlist().findChild<QWidget*>("sizeGrip");
    ASSERT_TRUE(grip);
    const QPoint corner = p.playlist().geometry().bottomRight();
    drag(grip, corner, corner + QPoint(56, 44));
    EXPECT_EQ(p.playlist().size(), QSize(460, 210));
    drag(grip, p.playlist().geometry().bottomRight(),
         p.playlist().geometry().bottomRight() - QPoint(200, 200));
    EXPECT_EQ(p.playlist().size(), QSize(400, 170));
    EXPECT_EQ(p.playlist().pos(), QPoint(300, 300));
}

TEST(WindowBindings, OneMagnetPerTopLevelWindow) {
    Program p;
    QString error;
    EXPECT_FALSE(p.magnets().attach(p.main().btnPl, false, p.main().btnPl, nullptr, &error));
    EXPECT_EQ(error, "Magnet.Owner must be a top-level window");
    EXPECT_FALSE(p.magnets().attach(&p.main(), true, p.main().topPanel, nullptr, &error));
    EXPECT_EQ(error, "Magnet can occur only once in a window");
}

TEST(WindowBindings, HotKeysRunTheirButtonsActions) {
    Program p;
    // Volume 98 + 5 is 100; its change handler runs (the information label).
    p.main().tbVolume->setValue(98);
    p.press("Ctrl+Alt+Y");
    EXPECT_EQ(p.main().tbVolume->value(), 100);
    EXPECT_EQ(p.main().lblInfo->text(), "Volume: 100%");
    p.press("Ctrl+Alt+H");
    EXPECT_EQ(p.main().tbVolume->value(), 95);

    // The search box: shown with the focus, then hidden again.
    const bool before = p.playlist().searchEngineVisible();
    p.press("Ctrl+Alt+Z");
    EXPECT_NE(p.playlist().searchEngineVisible(), before);
    p.press("Ctrl+Alt+Z");
    EXPECT_EQ(p.playlist().searchEngineVisible(), before);

    // The playlist and the visualizer toggle, magnetic while shown.
    p.press("Ctrl+Alt+P");
    EXPECT_TRUE(p.playlist().isVisible());
    EXPECT_TRUE(p.magnets().registry().active(p.id(p.playlist())));
    p.press("Ctrl+Alt+P");
    EXPECT_FALSE(p.playlist().isVisible());
    VisualizerWindow* vis = p.windows->instances().visualizer;
    p.press("Ctrl+Alt+I");
    EXPECT_TRUE(vis->isVisible());
    EXPECT_TRUE(p.magnets().registry().active(p.id(*vis)));
    p.press("Ctrl+Alt+I");
    EXPECT_FALSE(vis->isVisible());

    // The tag editor needs a focused row: with an empty list only the
    // program comes to the front.
    p.press("Ctrl+Alt+T");
    EXPECT_FALSE(p.windows->instances().tagEditor->isVisible());

    // The magnifier twice: one, open, at its place, brought to the front.
    p.press("Ctrl+Alt+M");
    ui::Magnifier* magnifier = p.bindings().magnifier();
    ASSERT_TRUE(magnifier);
    EXPECT_TRUE(magnifier->isVisible());
    EXPECT_EQ(magnifier->pos(), ui::Magnifier::defaultPlace());
    magnifier->move(200, 200);
    p.press("Ctrl+Alt+M");
    EXPECT_EQ(p.bindings().magnifier(), magnifier);
    EXPECT_TRUE(magnifier->isVisible());
    EXPECT_EQ(magnifier->pos(), QPoint(200, 200));
    // A double-click closes it; the playlist's menu entry opens it again.
    QTest::mouseDClick(magnifier, Qt::LeftButton);
    EXPECT_FALSE(magnifier->isVisible());
    p.playlist().findChild<QAction*>("ScreenMagnifier1")->trigger();
    EXPECT_TRUE(magnifier->isVisible());
    EXPECT_EQ(magnifier->pos(), ui::Magnifier::defaultPlace());
    magnifier->close();
}

TEST(WindowBindings, TheRecordKeyStopsARecordingItStarted) {
    Program p;
    const auto target = p.folder.path() / "take.wav";
    p.main().chooseRecordingFile = [&target] {
        return MainWindow::RecordingTarget{QString::fromStdString(target.string()), 1};
    };
    p.windows->engine().setWaveFormatChooser(
        [](const std::vector<audio::encode::WaveFormatChoice>& choices, const std::string&) {
            return choices.empty() ? std::nullopt
                                   : std::optional<audio::encode::WaveFormat>(choices[0].format);
        });
    p.press("Ctrl+Alt+R");
    ASSERT_NE(p.main().recordChannel, 0u);
    QTest::qWait(100);
    p.press("Ctrl+Alt+R");
    EXPECT_EQ(p.main().recordChannel, 0u);
    EXPECT_EQ(p.main().lblTitle->text(), "Stopped Recording");
    EXPECT_TRUE(std::filesystem::exists(target));
}
