// The main window's 33 ms motion timer does no work that shows nothing: it
// sleeps while nothing plays (the title then rests), repaints the visual
// only when its frame changed, and the title's text is drawn once while the
// title only moves, each step repainting the title's own strip and nothing
// under it.

#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "playlist/ui/PlaylistWindow.h"
#include "support/Process.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "ui/Messages.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace velmora;

namespace {

// Two pictures of the same text: equal sizes, and every pixel within one
// level per channel (text drawn onto a transparent picture and then onto its
// ground is smoothed a shade apart from text drawn on the ground itself, by
// one level at an edge pixel on the built-in skin's dark ground).
bool sameLook(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 ||
                std::abs(qBlue(p) - qBlue(q)) > 1)
                return false;
        }
    return true;
}

using test::run;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Window {
    test::TempDir folder{"velmora-motion"};
    std::unique_ptr<app::ProgramWindows> windows;
    Window() {
        ui::setMessagePresenter([](QMessageBox::Icon, const QString&) {});
        windows = std::make_unique<app::ProgramWindows>(std::vector<std::string>{}, folder.path());
        f().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f()));
    }
    ~Window() {
        windows.reset();
        ui::setMessagePresenter({});
    }
    MainWindow& f() { return windows->mainWindow(); }
    PlaylistWindow& pl() { return *windows->instances().playlist; }
    // One tick of the motion timer, and the repaints it asked for (the
    // window's update request is a posted event: delivering what is posted
    // paints everything the tick asked for, and nothing is left to come).
    void tick() {
        f().MotionTimerTimer();
        test::deliverPostedEvents();
    }
    // Waits until the device has played on in the current channel, so the
    // visual has new sound to show.
    void playOn() {
        audio::Engine& engine = windows->engine();
        const audio::Handle channel = f().player().channel();
        const auto from = engine.channelGetPosition(channel);
        EXPECT_TRUE(test::qtWaitFor([&] { return engine.channelGetPosition(channel) > from; }));
    }
    int addSound(const std::string& name, const std::string& source) {
        const std::string path = (folder / name).string();
        EXPECT_EQ(run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", source, "-ac", "2",
                       "-ar", "44100", path}),
                  0);
        pl().AddFile(QString::fromStdString(path));
        return pl().playlist().count() - 1;
    }
};

} // namespace

TEST(MotionTimer, SleepsWhileNothingMovesAndWakesForWhatMoves) {
    Window w;
    MainWindow& f = w.f();
    EXPECT_TRUE(f.MotionTimer.isActive()); // runs from the start

    // While nothing plays the title rests at a still title's place, also in
    // the scrolling and bouncing modes, and the timer sleeps.
    for (const int mode : {0, 2, 1}) {
        f.songBarMoves = mode;
        f.visualsChanged(); // wakes the timer
        w.tick();           // the title goes to its place
        EXPECT_EQ(f.lblTitle->offset(), 5) << mode;
        w.tick();
        EXPECT_FALSE(f.MotionTimer.isActive()) << mode;
    }

    // A scrolling title moves while a song plays.
    f.songBarMoves = 0;
    const int row = w.addSound("tone.wav", "sine=frequency=440:duration=4");
    f.player().playRow(row);
    w.tick();
    EXPECT_EQ(f.lblTitle->offset(), 3);
    f.stopPlayback();
    w.tick(); // back to its place
    EXPECT_EQ(f.lblTitle->offset(), 5);
    f.songBarMoves = 1;

    // Playing wakes it and keeps it running, also while paused.
    w.tick();
    ASSERT_FALSE(f.MotionTimer.isActive());
    f.player().playRow(row);
    EXPECT_TRUE(f.MotionTimer.isActive());
    for (int i = 0; i < 3; ++i)
        w.tick();
    EXPECT_TRUE(f.MotionTimer.isActive());
    f.pauseResume();
    w.tick();
    EXPECT_TRUE(f.MotionTimer.isActive());
    f.btnPlayClick(); // resumes
    w.tick();
    EXPECT_TRUE(f.MotionTimer.isActive());

    // Stopped: one more tick shows the background, then it sleeps.
    f.stopPlayback();
    EXPECT_TRUE(f.MotionTimer.isActive());
    w.tick();
    w.tick();
    EXPECT_FALSE(f.MotionTimer.isActive());
    EXPECT_EQ(f.paintBox->surface().colourAt(50, 35), f.visuals().spectrum.BackgroundColor);

    // A new colour of the resting visual is shown once the options say so.
    f.visuals().setBackground(0x204060);
    f.visualsChanged();
    EXPECT_TRUE(f.MotionTimer.isActive());
    w.tick();
    EXPECT_EQ(f.paintBox->surface().colourAt(50, 35), 0x204060u);

    // A click on the title (the next motion mode) wakes it too; while
    // nothing plays the bouncing title rests.
    w.tick();
    ASSERT_FALSE(f.MotionTimer.isActive());
    f.lblTitleClick(); // 1 -> 2, bouncing
    EXPECT_TRUE(f.MotionTimer.isActive());
    w.tick();
    EXPECT_FALSE(f.MotionTimer.isActive());
    EXPECT_EQ(f.lblTitle->offset(), 5);
}

TEST(MotionTimer, RepaintsTheVisualOnlyWhenItsFrameChanges) {
    Window w;
    MainWindow& f = w.f();
    f.MotionTimer.stop(); // the test ticks by hand
    f.songBarMoves = 1;   // a still title (its repaints touch the box's edge)
    PaintCounter box(f.paintBox);
    w.tick();
    box.paints = 0;

    // Nothing plays: the background is painted once, not on every tick.
    for (int i = 0; i < 5; ++i)
        w.tick();
    EXPECT_EQ(box.paints, 0);
    f.visuals().setBackground(0x123456);
    w.tick();
    EXPECT_EQ(box.paints, 1);
    w.tick();
    EXPECT_EQ(box.paints, 1);

    // Silence playing: once the bars have fallen, the frames stay the same.
    const int row = w.addSound("silence.wav", "anullsrc=r=44100:cl=stereo:d=4");
    f.player().playRow(row);
    f.MotionTimer.stop();
    f.spectrumStyle = 2;
    for (int i = 0; i < 3; ++i)
        w.tick();
    box.paints = 0;
    for (int i = 0; i < 5; ++i)
        w.tick();
    EXPECT_EQ(box.paints, 0);

    // Sound: new frames are painted.
    const int noise = w.addSound("noise.wav", "anoisesrc=r=44100:d=4");
    f.player().playRow(noise);
    f.MotionTimer.stop();
    f.spectrumStyle = 1; // the oscilloscope's trace follows the noise
    w.playOn();
    box.paints = 0;
    for (int i = 0; i < 3; ++i) {
        w.playOn(); // the device plays on between frames
        w.tick();
    }
    EXPECT_GE(box.paints, 2);
}

TEST(MotionTimer, TheMovingTitleRepaintsOnlyItsStripFromOnePictureThatLooksLikeALabel) {
    Window w;
    MainWindow& f = w.f();
    f.MotionTimer.stop();
    app::TitleStrip* strip = f.lblTitle;
    PaintCounter stripPaints(strip);
    PaintCounter panelPaints(f.titlePanel);
    PaintCounter windowPaints(&f);
    PaintCounter controlsPaints(f.controlsPanel);
    f.songBarMoves = 0;
    // The title moves while a song is loaded; paused, the visual stands.
    f.player().playRow(w.addSound("tone.wav", "sine=frequency=440:duration=4"));
    f.pauseResume();
    f.MotionTimer.stop();
    for (int i = 0; i < 20; ++i)
        w.tick();
    const int made = strip->picturesMade();
    EXPECT_GE(made, 1);
    stripPaints.paints = panelPaints.paints = windowPaints.paints = controlsPaints.paints = 0;
    const int from = strip->offset();
    for (int i = 0; i < 20; ++i)
        w.tick();
    EXPECT_EQ(strip->offset(), from - 40);  // 2 pixels a step
    EXPECT_EQ(strip->picturesMade(), made); // moved 40 pixels, drawn once
    EXPECT_EQ(stripPaints.paints, 20);      // one repaint a step,
    EXPECT_EQ(panelPaints.paints, 0);       // nothing under the strip
    EXPECT_EQ(windowPaints.paints, 0);
    EXPECT_EQ(controlsPaints.paints, 0);
    // A step is painted at once, without waiting for a posted update request.
    f.MotionTimerTimer();
    EXPECT_EQ(stripPaints.paints, 21);
    test::deliverPostedEvents();
    EXPECT_EQ(stripPaints.paints, 21);

    // The strip's text is where, as large as, and looks as a label sized to the
    // same text; the rest of the strip is the window's ground.
    const QColor ground = f.palette().color(QPalette::Window);
    for (const QString& text : {QString("Artist - Title [ 00:03:25 ]"),
                                QString(MainWindow::kIdleTitle), QString("Recording...")}) {
        SCOPED_TRACE(text.toStdString());
        f.lblTitle->setText(text);
        f.songBarMoves = 1; // still, at 5
        w.tick();
        EXPECT_EQ(strip->offset(), 5);
        QLabel label(text, f.titlePanel);
        label.setAlignment(Qt::AlignCenter);
        label.adjustSize();
        ASSERT_EQ(strip->textSize(), label.size());
        QImage own(label.size(), QImage::Format_RGB32);
        own.fill(ground);
        label.render(&own, {}, {}, QWidget::DrawChildren);
        const QImage shown = strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(sameLook(shown.copy(QRect(QPoint(5, 0), label.size())), own));
        EXPECT_EQ(shown.pixelColor(2, 2), ground);
        EXPECT_EQ(shown.pixelColor(shown.width() - 2, 2), ground);
    }
    EXPECT_EQ(strip->picturesMade(), made + 3); // a new text is drawn anew

    // A click on the text is the title's click; one beside it is not.
    f.songBarMoves = 0;
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(5 + strip->textSize().width() / 2, 5));
    EXPECT_EQ(f.songBarMoves, 1);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() - 1, 5));
    EXPECT_EQ(f.songBarMoves, 1);
}

TEST(MotionTimer, ThePlaylistsCpuMeterAndCounterRepaintOnlyWhenWhatTheyShowChanges) {
    Window w;
    PlaylistWindow& pl = w.pl();
    pl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pl));
    double load = 0.25;
    pl.setCpuSource([&] { return load; });
    pl.updateCounterAndCpu();
    test::deliverPostedEvents();
    PaintCounter meter(pl.CpuMeter);
    PaintCounter counter(pl.lblCounter);
    for (int i = 0; i < 5; ++i) {
        pl.updateCounterAndCpu();
        test::deliverPostedEvents();
    }
    EXPECT_EQ(meter.paints, 0);
    EXPECT_EQ(counter.paints, 0);
    load = 0.27; // still "CPU 0.3%"
    pl.updateCounterAndCpu();
    test::deliverPostedEvents();
    EXPECT_EQ(meter.paints, 0);
    load = 1.5;
    pl.updateCounterAndCpu();
    test::deliverPostedEvents();
    EXPECT_EQ(pl.CpuMeter->text(), "CPU 1.5%");
    EXPECT_GE(meter.paints, 1);
}

TEST(MotionTimer, WhilePlayingThePositionFollowsItsTicksAndItsOwnTimerSeldomWakes) {
    Window w;
    MainWindow& f = w.f();
    const int row = w.addSound("tone.wav", "sine=frequency=440:duration=8");
    f.player().playRow(row);
    ASSERT_TRUE(f.PositionTimer.isActive());
    QSignalSpy ownTicks(&f.PositionTimer, &QTimer::timeout);
    // Two seconds of the real event loop: five position updates are due. The
    // timer fires on its own only when a motion tick comes late (a loaded
    // machine), so a few may; five would mean the ticks never took over.
    QTest::qWait(2000);
    EXPECT_LT(ownTicks.count(), 3);
    EXPECT_GT(f.progressBar->value(), 0);
    EXPECT_TRUE(f.lblTime->text().endsWith("01") || f.lblTime->text().endsWith("02"))
        << f.lblTime->text().toStdString();
}
