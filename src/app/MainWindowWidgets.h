#pragma once
// Small widgets of the main window: the progress bar that reports the mouse
// for seeking, labels that report clicks, and the paint box of the built-in
// visual, which shows a raster surface of its own.

#include "vis/Surface.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace velmora::app {

// A smooth progress bar; the owner does the seeking from the mouse events.
class SeekBar : public QProgressBar {
    Q_OBJECT
public:
    explicit SeekBar(QWidget* parent);

signals:
    void mouseDown(int x, Qt::MouseButtons held);
    void mouseMoved(int x, Qt::MouseButtons held);
    void mouseUp(int x);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int filledWidth() const; // pixels of the bar's inside that show the position
    int paintedWidth_ = -1;
};

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Paints the surface 1:1; the owner draws into surface() and calls update().
class VisualBox : public QWidget {
    Q_OBJECT
public:
    VisualBox(int width, int height, QWidget* parent);
    vis::Surface& surface() { return surface_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    vis::Surface surface_;
};

} // namespace velmora::app
