#include "app/MainWindowWidgets.h"

#include "app/LabelPicture.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace velmora::app {

SeekBar::SeekBar(QWidget* parent) : QWidget(parent) {
    setRange(0, 0);
}

void SeekBar::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    // A value outside the new range is dropped, as QProgressBar resets.
    if (value_ < qint64(minimum_) - 1 || value_ > maximum_) value_ = minimum_ - 1;
    repaintIfMoved();
}

void SeekBar::setValue(int value) {
    // Out-of-range values are ignored, except on a bar without a range.
    if (value == value_ || ((value > maximum_ || value < minimum_) && (maximum_ || minimum_)))
        return;
    value_ = value;
    repaintIfMoved();
}

void SeekBar::repaintIfMoved() {
    if (filledWidth() != paintedWidth_) update();
}

int SeekBar::filledWidth() const {
    const qint64 span = qint64(maximum_) - minimum_;
    if (span <= 0 || !isEnabled() || value_ < minimum_) return 0;
    return int((qint64(value_) - minimum_) * (width() - 2) / span);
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

// Every pixel is painted here (the ground, then the text): Qt fills no
// background under it and repaints nothing beneath it.
TitleStrip::TitleStrip(const QString& text, QWidget* parent)
    : ui::DirectPaintWidget(parent), text_(text) {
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
    redraw(before.united(textRect()));
}

QRect TitleStrip::moveText(int left) {
    if (left == offset_) return {};
    const QRect before = textRect();
    offset_ = left;
    return before.united(textRect()).intersected(rect());
}

void TitleStrip::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange: {
        const QSize before = textSize_;
        measure();
        if (textSize_ != before) emit textSizeChanged();
        [[fallthrough]];
    }
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
    case QEvent::ActivationChange: // the palette's colour group follows it
        stale_ = true;
        redraw();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TitleStrip::makePicture() {
    // The pixel ratio is asked for only when the picture is made again (an
    // expose checks it: a window moved to a screen of another ratio is
    // exposed there); asking for it costs as much as the step itself.
    if (!stale_) return;
    const qreal ratio = devicePixelRatioF();
    // Kept with the picture: asking the palette for it resolves the window's
    // activation, too much for every step of the moving title.
    ground_ = palette().brush(QPalette::Window);
    picture_ = QPixmap(textSize_.expandedTo(QSize(1, 1)) * ratio);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::transparent);
    QPainter painter(&picture_);
    drawPlainLabelText(painter, *this, QRect(QPoint(0, 0), textSize_), Qt::AlignCenter, text_,
                       isEnabled(), foregroundRole());
    stale_ = false;
    keptStale_ = true;
    ++made_;
}

void TitleStrip::paintArea(QPainter& painter, const QRect& area) {
    makePicture();
    painter.setClipRect(area);
    painter.fillRect(area, ground_);
    painter.drawPixmap(offset_, 0, picture_);
}

void TitleStrip::present(const QRect& area, ui::Send send) {
    const QRect shown = area.intersected(rect());
    if (shown.isEmpty()) return;
    ui::X11WindowPixels* pixels = directPixels();
    if (!pixels) {
        if (!drawsDirectly()) repaint(shown);
        return;
    }
    if (presentFromKeptPicture(*pixels, shown, send)) return;
    // The area is drawn as Qt would draw it, into a picture of the strip,
    // and only its pixels are sent.
    if (scratch_.size() != size()) scratch_ = QImage(size(), QImage::Format_RGB32);
    {
        QPainter painter(&scratch_);
        paintArea(painter, shown);
    }
    const auto* words = reinterpret_cast<const std::uint32_t*>(scratch_.constBits());
    const int stride = int(scratch_.bytesPerLine() / 4);
    pixels->put(words + std::size_t(shown.y()) * std::size_t(stride) + std::size_t(shown.x()),
                shown.width(), shown.height(), stride, shown.topLeft());
    pixels->flush(send);
}

// On a plain ground the text looks the same wherever it stands: the X server
// keeps a picture of it on that ground, and a step is one copy of it plus the
// ground filled where the text was. Nothing is painted or sent but that.
bool TitleStrip::presentFromKeptPicture(ui::X11WindowPixels& pixels, const QRect& area,
                                        ui::Send send) {
    makePicture();
    const QBrush& ground = ground_;
    if (ground.style() != Qt::SolidPattern || picture_.devicePixelRatio() != 1.0) return false;
    if (keptStale_) {
        QImage band(picture_.size(), QImage::Format_RGB32);
        band.fill(ground.color());
        QPainter(&band).drawPixmap(0, 0, picture_);
        pixels.keep(band);
        keptStale_ = false;
    }
    // The ground where the text is not: the rows above and below it, and the
    // columns left and right of it.
    const QRect text = textRect().intersected(area);
    const QRgb colour = ground.color().rgb();
    if (text.isEmpty()) {
        pixels.fill(area, colour);
    } else {
        pixels.fill(QRect(area.left(), area.top(), area.width(), text.top() - area.top()), colour);
        pixels.fill(
            QRect(area.left(), text.bottom() + 1, area.width(), area.bottom() - text.bottom()),
            colour);
        pixels.fill(QRect(area.left(), text.top(), text.left() - area.left(), text.height()),
                    colour);
        pixels.fill(QRect(text.right() + 1, text.top(), area.right() - text.right(), text.height()),
                    colour);
    }
    pixels.copyKept(text.translated(-offset_, 0), text.topLeft());
    pixels.flush(send);
    return true;
}

void TitleStrip::exposed() {
    if (picture_.devicePixelRatio() != devicePixelRatioF()) stale_ = true;
    present(rect());
}

void TitleStrip::paintEvent(QPaintEvent* event) {
    if (drawsDirectly()) return; // its own window covers it
    if (picture_.devicePixelRatio() != devicePixelRatioF()) stale_ = true;
    QPainter painter(this);
    painter.setClipRegion(event->region());
    paintArea(painter, event->rect());
}

void TitleStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && textRect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

VisualBox::VisualBox(int width, int height, QWidget* parent)
    : ui::DirectPaintWidget(parent), surface_(width, height) {
    setFixedSize(width, height);
}

void VisualBox::present(ui::Send send) {
    if (ui::X11WindowPixels* pixels = directPixels()) {
        pixels->put(surface_.data(), surface_.width(), surface_.height(),
                    int(surface_.bytesPerLine() / 4), QPoint(0, 0));
        pixels->flush(send);
    } else if (!drawsDirectly()) {
        repaint();
    }
}

void VisualBox::exposed() {
    present();
}

void VisualBox::paintEvent(QPaintEvent*) {
    if (drawsDirectly()) return; // its own window covers it
    // The surface's pixels are 0xAARRGGBB words: a QImage over them, no copy.
    const QImage image(reinterpret_cast<const uchar*>(surface_.data()), surface_.width(),
                       surface_.height(), surface_.bytesPerLine(), QImage::Format_RGB32);
    QPainter(this).drawImage(0, 0, image);
}

void VisualBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
}

} // namespace velmora::app
