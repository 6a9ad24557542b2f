#include "app/MainWindowWidgets.h"

#include "app/LabelPicture.h"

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

TitleStrip::TitleStrip(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    // Every pixel is painted here (the ground, then the text): Qt fills no
    // background under it and repaints nothing beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    measure();
}

void TitleStrip::measure() {
    // A plain-text label's size hint without frame or margin.
    textSize_ =
        fontMetrics().boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::AlignTop, text_).size();
}

void TitleStrip::setText(const QString& text) {
    if (text == text_) return;
    const QRect before = textRect();
    text_ = text;
    measure();
    stale_ = true;
    update(before.united(textRect()));
}

QRect TitleStrip::moveText(int left) {
    if (left == offset_) return {};
    const QRect before = textRect();
    offset_ = left;
    return before.united(textRect()).intersected(rect());
}

void TitleStrip::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
        measure();
        [[fallthrough]];
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
        stale_ = true;
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TitleStrip::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    if (stale_ || picture_.devicePixelRatio() != ratio) {
        picture_ = QPixmap(textSize_.expandedTo(QSize(1, 1)) * ratio);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        drawPlainLabelText(painter, *this, QRect(QPoint(0, 0), textSize_), Qt::AlignCenter, text_,
                           isEnabled(), foregroundRole());
        stale_ = false;
        ++made_;
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(event->rect(), palette().brush(QPalette::Window));
    painter.drawPixmap(offset_, 0, picture_);
}

void TitleStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && textRect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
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
