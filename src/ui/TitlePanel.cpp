/*
 * Lays out a fixed-height title strip and hands a left press on it to the window manager as a
 * move. The panel hides nothing itself: its button only emits hideClicked(), and the owner acts on
 * it.
 */
#include "ui/TitlePanel.h"

#include <QMouseEvent>
#include <QWindow>

namespace velmora::ui {

bool startWindowMove(QWidget* widget) {
    QWidget* top = widget->window();
    // The window manager needs the pointer for its move and cannot take it while a widget here
    // holds the grab.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    QWindow* handle = top->windowHandle();
    return handle && handle->startSystemMove();
}

TitlePanel::TitlePanel(const QString& caption, bool withHideButton, QWidget* parent)
    : QWidget(parent), caption_(new QLabel(caption, this)) {
    setObjectName("titlePanel");
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    caption_->move(6, 5);
    // Presses on the text fall through to the panel, so the caption drags the window too.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (withHideButton) {
        hide_ = new QToolButton(this);
        hide_->setObjectName("hideButton");
        hide_->setToolTip("Hide");
        hide_->setText(QString::fromUtf8("\u00D7"));
        hide_->setFixedSize(14, 14);
        hide_->setAutoRaise(true);
        connect(hide_, &QToolButton::clicked, this, &TitlePanel::hideClicked);
    }
}

void TitlePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) startWindowMove(this);
    QWidget::mousePressEvent(event);
}

void TitlePanel::resizeEvent(QResizeEvent* event) {
    // At width 300 the 14-pixel button lands at x 282, y 5.
    if (hide_) hide_->move(width() - hide_->width() - 4, (kHeight - hide_->height()) / 2);
    QWidget::resizeEvent(event);
}

} // namespace velmora::ui
