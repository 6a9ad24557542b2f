// The main window's seek bar repaints as soon as its filled part grows by a
// pixel, also in the first per cent of a long item, and never for a position
// that leaves the fill as it was, also late in the item.

#include "app/MainWindowWidgets.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace

TEST(SeekBar, ANewPositionIsPaintedOnceItMovesTheFill) {
    QWidget window;
    velmora::app::SeekBar bar(&window);
    bar.setGeometry(7, 79, 324, 10);
    // A three-minute item in bytes: one pixel of fill is about 100,000 bytes.
    bar.setRange(0, 32'633'999);
    bar.setEnabled(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounter counter;
    bar.installEventFilter(&counter);
    const struct {
        int value;
        bool repaint;
    } steps[] = {
        {705'600, true},     // 4 s in: 6 pixels of fill
        {650'000, false},    // the same 6 pixels
        {1'058'400, true},   // 6 s in: 10 pixels
        {20'000'000, true},  // near the end: 197 pixels
        {20'050'000, false}, // half a pixel later: the same 197 pixels
        {0, true},           // back to the start
    };
    for (const auto& step : steps) {
        const int before = counter.paints;
        bar.setValue(step.value);
        QApplication::processEvents();
        EXPECT_EQ(counter.paints > before, step.repaint) << step.value;
    }
}
