#pragma once
// Small widgets of the main window: the progress bar that reports the mouse
// for seeking, labels that report clicks, and the paint box of the built-in
// visual, which shows a raster surface of its own.

#include "ui/DirectPaintWidget.h"
#include "vis/Surface.h"

#include <QBrush>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace velmora::app {

// A smooth progress bar; the owner does the seeking from the mouse events.
// Its range and value follow QProgressBar's rules, but a new value repaints
// the bar (later, with the window's other changes) only when the filled part
// changes by a pixel: QProgressBar repaints at once for nearly every value of
// a bar that paints itself, which 2.5 position updates a second paid for.
class SeekBar : public QWidget {
    Q_OBJECT
public:
    explicit SeekBar(QWidget* parent);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int value() const { return value_; }
    void setRange(int minimum, int maximum);
    void setMaximum(int maximum) { setRange(std::min(minimum_, maximum), maximum); }
    void setValue(int value);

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
    void repaintIfMoved();
    int minimum_ = 0;
    int maximum_ = 100;
    int value_ = -1; // below the minimum: nothing shown (a reset QProgressBar)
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

// The moving title: one opaque strip across the title row that paints a
// picture of its text at the current offset. The picture is made again only
// when the text, font, palette, enabled state or pixel ratio change; a step
// of the title repaints only the strip's pixels that the text leaves or
// enters, with no child widget moved and nothing under the strip repainted.
// On X11 those pixels go straight to the strip's own window.
class TitleStrip : public ui::DirectPaintWidget {
    Q_OBJECT
public:
    TitleStrip(const QString& text, QWidget* parent);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The text's left edge in the strip (where a label sized to the text
    // would stand).
    int offset() const { return offset_; }
    void setOffset(int left) { redraw(moveText(left)); }
    // Moves the text and returns what must be shown again (the owner shows
    // it with present, maybe with other widgets in one pass).
    QRect moveText(int left);
    // Shows the area as it is now (on X11 sent at once or with the next
    // X11WindowPixels::sendPending).
    void present(const QRect& area, ui::Send send = ui::Send::Now);
    // The size a label sized to the text has.
    QSize textSize() const { return textSize_; }
    // How many times the picture of the text has been made.
    int picturesMade() const { return made_; }

signals:
    // A left click released on the text.
    void clicked();
    // The text's size changed with the font (a new skin): a still title
    // stands elsewhere now.
    void textSizeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void exposed() override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect textRect() const { return {offset_, 0, textSize_.width(), textSize_.height()}; }
    void measure();
    void makePicture();
    void paintArea(QPainter& painter, const QRect& area);
    bool presentFromKeptPicture(ui::X11WindowPixels& pixels, const QRect& area, ui::Send send);

    QString text_;
    QSize textSize_;
    int offset_ = 0;
    QPixmap picture_;
    QBrush ground_;  // the window colour the picture was made for
    QImage scratch_; // what is drawn for the strip's own window
    bool stale_ = true;
    bool keptStale_ = true; // the X server's picture of the text must be made again
    int made_ = 0;
};

// Shows the surface 1:1 (on X11 sent straight to the box's own window); the
// owner draws into surface() and calls present().
class VisualBox : public ui::DirectPaintWidget {
    Q_OBJECT
public:
    VisualBox(int width, int height, QWidget* parent);
    vis::Surface& surface() { return surface_; }
    // Shows the surface as it is now (sent as TitleStrip::present says).
    void present(ui::Send send = ui::Send::Now);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void exposed() override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    vis::Surface surface_;
};

} // namespace velmora::app
