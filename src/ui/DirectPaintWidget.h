#pragma once
// A widget that, on X11, draws its pixels itself into a native window of its
// own (X11WindowPixels) instead of through Qt's backing store, and paints
// through Qt everywhere else. Subclasses draw in present(area), which the
// paint event calls for exposes and the owner calls for every change.

#include "ui/X11WindowPixels.h"

#include <QWidget>
#include <memory>

namespace velmora::ui {

class DirectPaintWidget : public QWidget {
    Q_OBJECT
public:
    explicit DirectPaintWidget(QWidget* parent);
    ~DirectPaintWidget() override;

    // True while the widget draws into its X11 window itself.
    bool drawsDirectly() const { return direct_; }
    QPaintEngine* paintEngine() const override;

protected:
    // The window's pixels when drawing directly and the window exists; null
    // otherwise. A window whose pixels cannot be taken as they are turns the
    // widget back to Qt's painting (and asks for a repaint).
    X11WindowPixels* directPixels();

private:
    bool direct_ = false;
    std::unique_ptr<X11WindowPixels> pixels_;
};

} // namespace velmora::ui
