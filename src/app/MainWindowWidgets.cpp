#include "app/MainWindowWidgets.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace velmora::app {

SeekBar::SeekBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setRange(0, 0);
    // QProgressBar repaints on a new value only when its own painting has
    // seen the old one; this bar paints itself, so it asks for a repaint
    // whenever the filled part would change by a pixel.
    connect(this, &QProgressBar::valueChanged, this, [this] {
        if (filledWidth() != paintedWidth_) update();
    });
}

int SeekBar::filledWidth() const {
    const qint64 span = qint64(maximum()) - minimum();
    if (span <= 0 || !isEnabled()) return 0;
    return int((qint64(value()) - minimum()) * (width() - 2) / span);
}

void SeekBar::mousePressEvent(QMouseEvent* event) {
    emit mouseDown(int(event->position().x()), event->buttons());
}

void SeekBar::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(int(event->position().x()), event->buttons());
}

void SeekBar::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseUp(int(event->position().x()));
}

// A flat, smooth bar: the filled part as far as the position goes.
void SeekBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    paintedWidth_ = filledWidth();
    if (paintedWidth_ > 0)
        p.fillRect(1, 1, paintedWidth_, height() - 2, pal.color(QPalette::Highlight));
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

VisualBox::VisualBox(int width, int height, QWidget* parent)
    : QWidget(parent), surface_(width, height) {
    setFixedSize(width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VisualBox::paintEvent(QPaintEvent*) {
    // The surface's pixels are 0xAARRGGBB words: a QImage over them, no copy.
    const QImage image(reinterpret_cast<const uchar*>(surface_.data()), surface_.width(),
                       surface_.height(), surface_.bytesPerLine(), QImage::Format_RGB32);
    QPainter(this).drawImage(0, 0, image);
}

void VisualBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
}

} // namespace velmora::app
