/*
 * Switches a widget between drawing into its own native X11 window and ordinary Qt painting. The
 * child area_ marks direct mode: its paint events lead to exposed(), and directPixels() attaches
 * to its window on first use. Once the widget has fallen back to Qt, it stays there, as only the
 * constructor creates the child.
 */
#include "ui/DirectPaintWidget.h"

#include <QResizeEvent>

namespace velmora::ui {

// The native window: Qt neither fills nor paints it, and mouse events go to
// the widget under it.
class DirectPaintWidget::NativeArea : public QWidget {
public:
    explicit NativeArea(DirectPaintWidget* owner) : QWidget(owner), owner_(owner) {
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Qt expects a null engine from a WA_PaintOnScreen widget that is drawn without QPainter.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override { owner_->exposed(); }

private:
    DirectPaintWidget* owner_;
};

DirectPaintWidget::DirectPaintWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (X11WindowPixels::platformSupports()) area_ = new NativeArea(this);
}

DirectPaintWidget::~DirectPaintWidget() = default;

void DirectPaintWidget::resizeEvent(QResizeEvent* event) {
    if (area_) area_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void DirectPaintWidget::redraw(const QRect& area) {
    if (area_)
        area_->update(area);
    else
        update(area);
}

void DirectPaintWidget::stopDrawingDirectly() {
    // The pixels are attached to the child's window, so they are released before it is deleted.
    pixels_.reset();
    delete area_;
    area_ = nullptr;
    update();
}

X11WindowPixels* DirectPaintWidget::directPixels() {
    if (!area_) return nullptr;
    if (!pixels_) {
        // Not visible yet is no failure: the child is kept and a later call tries again. A pixel
        // ratio other than 1 or a failed attach, however, ends direct drawing.
        if (!area_->isVisible()) return nullptr;
        if (devicePixelRatioF() == 1.0) pixels_ = X11WindowPixels::attach(area_);
        if (!pixels_) {
            stopDrawingDirectly();
            return nullptr;
        }
    }
    return pixels_.get();
}

} // namespace velmora::ui
