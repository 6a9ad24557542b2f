/*
 * Replaces a label's own painting with a copy of a stored picture. The event filter catches paint
 * events: an unsuitable label paints itself, otherwise an outdated picture is remade and then
 * copied to the label. current() compares the same values that remake() records, so another
 * property that affects the look has to be added to both.
 */
#include "app/LabelPicture.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

namespace velmora::app {

void drawPlainLabelText(QPainter& painter, const QWidget& widget, const QRect& rect,
                        Qt::Alignment alignment, const QString& text, bool enabled,
                        QPalette::ColorRole role) {
    painter.setFont(widget.font());
    QStyleOption option;
    option.initFrom(&widget);
    // The direction comes from the text, not from the widget, so right-to-left text turns a plain
    // AlignLeft into right alignment.
    const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags =
        int(QStyle::visualAlignment(direction, alignment)) |
        (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    widget.style()->drawItemText(&painter, rect, flags, option.palette, enabled, text, role);
}

LabelPicture::LabelPicture(QLabel* label) : QObject(label), label_(label) {
    label_->installEventFilter(this);
}

bool LabelPicture::current() const {
    // made_ > 0 keeps the initial member values from passing for a finished picture.
    return made_ > 0 && label_->text() == text_ && label_->size() == size_ &&
           label_->font() == font_ && label_->palette().cacheKey() == paletteKey_ &&
           label_->alignment() == alignment_ && label_->isEnabled() == enabled_ &&
           label_->devicePixelRatioF() == ratio_;
}

void LabelPicture::remake() {
    text_ = label_->text();
    size_ = label_->size();
    font_ = label_->font();
    paletteKey_ = label_->palette().cacheKey();
    alignment_ = label_->alignment();
    enabled_ = label_->isEnabled();
    ratio_ = label_->devicePixelRatioF();
    // The pixmap is sized in device pixels: at ratio 2 a 200 by 20 label gets 400 by 40. Setting
    // the ratio lets the painter go on using the label's coordinates.
    picture_ = QPixmap(size_ * ratio_);
    picture_.setDevicePixelRatio(ratio_);
    picture_.fill(Qt::transparent);
    // What the label paints for plain text without frame or margin: its text
    // through the style, on a transparent ground.
    QPainter painter(&picture_);
    drawPlainLabelText(painter, *label_, label_->contentsRect(), alignment_, text_, enabled_,
                       label_->foregroundRole());
    ++made_;
}

bool LabelPicture::suitable() const {
    // Frames, margins, indents, wrapping and rich text are left to the label.
    if (label_->frameWidth() != 0 || label_->margin() != 0 || label_->indent() > 0 ||
        label_->wordWrap() || !label_->pixmap().isNull())
        return false;
    const Qt::TextFormat format = label_->textFormat();
    if (format == Qt::RichText || format == Qt::MarkdownText) return false;
    // Automatic format counts as plain unless the text looks like markup, so a new text can change
    // the answer.
    return format == Qt::PlainText || !Qt::mightBeRichText(label_->text());
}

bool LabelPicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched != label_ || event->type() != QEvent::Paint || !suitable()) return false;
    if (!current()) remake();
    QPainter painter(label_);
    painter.setClipRegion(static_cast<QPaintEvent*>(event)->region());
    painter.drawPixmap(0, 0, picture_);
    // True keeps the label's own paint handler from running, which would draw the text a second
    // time.
    return true;
}

} // namespace velmora::app
