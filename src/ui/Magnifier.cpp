/*
 * Grabs the screen around the pointer on a timer and paints it enlarged. Showing the window takes
 * a first picture and starts the timer; each timeout runs refresh(), which stores the scaled
 * picture and asks for a repaint. paintEvent() only draws what is stored, and hiding stops the
 * timer.
 */
#include "ui/Magnifier.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace velmora::ui {

Magnifier::Magnifier(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("Magnifier");
    setWindowTitle("Magnifier");
    setFixedSize(kSize, kSize);
    // paintEvent() covers the whole window, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip("Double-click to close");
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &Magnifier::refresh);
}

QPoint Magnifier::defaultPlace() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().topLeft() : QPoint(0, 0);
}

void Magnifier::open() {
    if (!isVisible()) {
        move(defaultPlace());
        show();
    }
    raise();
    activateWindow();
}

void Magnifier::refresh() {
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The square around the pointer that fills the window once enlarged.
    constexpr int side = kSize / kZoom;
    // grabWindow() counts from the screen's own corner. With side 80 and a screen starting at x
    // 1920, a pointer at 2000 is local 80 and the grab starts at 40.
    const QPoint local = pointer - screen->geometry().topLeft();
    const QPixmap grabbed =
        screen->grabWindow(0, local.x() - side / 2, local.y() - side / 2, side, side);
    // A failed grab leaves the previous picture on show.
    if (grabbed.isNull()) return;
    picture_ =
        grabbed.toImage().scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    update();
}

void Magnifier::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), Qt::black);
    } else {
        painter.drawImage(rect(), picture_);
    }
    painter.setPen(Qt::gray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Magnifier::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) close();
}

void Magnifier::showEvent(QShowEvent* event) {
    refresh();
    timer_.start();
    QWidget::showEvent(event);
}

void Magnifier::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

} // namespace velmora::ui
