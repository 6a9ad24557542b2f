#include "ui/DirectPaintWidget.h"

namespace velmora::ui {

DirectPaintWidget::DirectPaintWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    direct_ = X11WindowPixels::platformSupports();
    if (direct_) {
        // A native window for this widget alone (its parents stay Qt's), that
        // Qt neither fills nor paints.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
    }
}

DirectPaintWidget::~DirectPaintWidget() = default;

QPaintEngine* DirectPaintWidget::paintEngine() const {
    return direct_ ? nullptr : QWidget::paintEngine();
}

X11WindowPixels* DirectPaintWidget::directPixels() {
    if (!direct_) return nullptr;
    if (!pixels_) {
        if (!isVisible()) return nullptr;
        if (devicePixelRatioF() == 1.0) pixels_ = X11WindowPixels::attach(this);
        if (!pixels_) {
            direct_ = false;
            setAttribute(Qt::WA_PaintOnScreen, false);
            update();
            return nullptr;
        }
    }
    return pixels_.get();
}

} // namespace velmora::ui
