#pragma once
// The screen magnifier: a small borderless window that stays above the
// others and shows the screen around the mouse pointer enlarged, refreshed
// every 40 ms while it is open. A double-click on it closes it.

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace velmora::ui {

class Magnifier : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 240; // pixels, square
    static constexpr int kZoom = 3;
    static constexpr int kIntervalMs = 40;

    explicit Magnifier(QWidget* parent = nullptr);

    // Opens it at its place (the top-left corner of the screen's work area)
    // or, when it is open, brings it to the front where it is.
    void open();
    // The place it opens at.
    static QPoint defaultPlace();
    // Takes a new picture of the screen around the pointer (the timer's step).
    void refresh();
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    QImage picture_;
};

} // namespace velmora::ui
