// On a real X server the moving title and the visual draw straight into
// windows of their own: what reaches the screen must be exactly what Qt's own
// painting of the same widget gives, after every kind of step the title
// takes, and the visual's frame must arrive as it is.

#include "app/MainWindowWidgets.h"
#include "support/QtWait.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using velmora::app::TitleStrip;
using velmora::app::VisualBox;

namespace {

// The pixels of a widget's place on the screen as the X server holds them.
QImage screenPixels(QWidget* widget) {
    auto* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(at.x()),
                                          std::int16_t(at.y()), std::uint16_t(widget->width()),
                                          std::uint16_t(widget->height()), ~0u),
                            nullptr);
    if (!reply) return {};
    QImage image(widget->size(), QImage::Format_RGB32);
    const auto* words = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, words[y * image.width() + x] | 0xff000000u);
    std::free(reply);
    return image;
}

// Qt makes every sibling of a native widget native too: the direct widgets
// keep their native window to themselves.
int nativeWindowsUnder(QWidget* top) {
    int count = 0;
    for (QWidget* child : top->findChildren<QWidget*>())
        if (child->internalWinId()) ++count;
    return count;
}

// The same strip painted by Qt (direct drawing switched off while it is made).
std::unique_ptr<TitleStrip> qtPaintedStrip(const QString& text, QWidget* parent) {
    ::setenv("VELMORA_QT_PAINTING", "1", 1);
    auto strip = std::make_unique<TitleStrip>(text, parent);
    ::unsetenv("VELMORA_QT_PAINTING");
    return strip;
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sync();
    }
}

} // namespace

TEST(DirectPaint, TheMovingTitleReachesTheScreenAsQtWouldPaintIt) {
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 300, 40);
    const QString text = "Aster Blue - Morning Light";
    TitleStrip direct(text, &window);
    direct.setGeometry(0, 3, 300, direct.textSize().height());
    auto reference = qtPaintedStrip(text, &window);
    reference->setGeometry(0, 20, 300, direct.textSize().height());
    direct.setOffset(20);
    reference->setOffset(20);
    window.show();
    ASSERT_TRUE(velmora::test::qtWaitFor([&] { return window.windowHandle()->isExposed(); }));
    settle();
    ASSERT_TRUE(direct.drawsDirectly());
    ASSERT_FALSE(reference->drawsDirectly());
    EXPECT_EQ(nativeWindowsUnder(&window), 1);

    // Steps as the motion modes take them: two pixels left and right, a
    // jump from past the left edge to the right, a text cut at both ends.
    const int width = direct.textSize().width();
    for (int left : {20, 18, 16, 18, 5, -width + 1, 297, 295, -3}) {
        SCOPED_TRACE(left);
        direct.present(direct.moveText(left));
        reference->setOffset(left);
        settle();
        const QImage expected = reference->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(screenPixels(&direct), expected);
    }
    // A new text is drawn whole.
    direct.setText("Tide");
    reference->setText("Tide");
    settle();
    EXPECT_EQ(screenPixels(&direct),
              reference->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST(DirectPaint, TheVisualsFrameArrivesAsItIs) {
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(0, 60, 200, 100);
    VisualBox box(101, 70, &window);
    box.move(30, 10);
    window.show();
    ASSERT_TRUE(velmora::test::qtWaitFor([&] { return window.windowHandle()->isExposed(); }));
    settle();
    ASSERT_TRUE(box.drawsDirectly());
    for (int frame = 0; frame < 2; ++frame) {
        velmora::vis::Surface& s = box.surface();
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                s.row(y)[x] = 0xff000000u | std::uint32_t((x * 2 + frame * 7) << 16) |
                              std::uint32_t(y * 3 << 8) | std::uint32_t((x ^ y) & 0xff);
        box.present();
        settle();
        const QImage shown = screenPixels(&box);
        const QImage expected(reinterpret_cast<const uchar*>(s.data()), s.width(), s.height(),
                              s.bytesPerLine(), QImage::Format_RGB32);
        EXPECT_EQ(shown, expected) << "frame " << frame;
    }
    // Xvfb shares memory with the program: the frames went that way (two
    // segments in turn, both checked above).
    EXPECT_TRUE(box.drawsThroughSharedMemory());
}
