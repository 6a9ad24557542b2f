#pragma once
// A widget that, on X11, draws its pixels itself into a native window of its
// own (X11WindowPixels) instead of through Qt's backing store, and paints
// through Qt everywhere else. Subclasses draw in present(...), which they
// call for every change, and redraw all of it in exposed().
//
// The native window is a child of this widget that covers it and is its only
// child: Qt makes every sibling of a native widget native too, so the widget
// itself stays an ordinary one and nothing else around it changes.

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
    bool drawsDirectly() const { return area_ != nullptr; }
    // True while its images reach the window through shared memory.
    bool drawsThroughSharedMemory() const { return pixels_ && pixels_->sharedMemory(); }

protected:
    // The window's pixels when drawing directly and the window exists; null
    // otherwise. A window whose pixels cannot be taken as they are turns the
    // widget back to Qt's painting (and asks for a repaint).
    X11WindowPixels* directPixels();
    // The native window was exposed or asked to be redrawn: draw all of it.
    virtual void exposed() = 0;
    // Asks for the area to be drawn again soon (as update() does).
    void redraw(const QRect& area);
    void redraw() { redraw(rect()); }
    void resizeEvent(QResizeEvent* event) override;

private:
    class NativeArea;
    void stopDrawingDirectly();

    NativeArea* area_ = nullptr;
    std::unique_ptr<X11WindowPixels> pixels_;
};

} // namespace velmora::ui
