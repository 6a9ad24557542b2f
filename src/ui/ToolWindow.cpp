/*
 * Arranges a borderless window as title panel, body and optional corner grip, and carries its
 * place between the config values and the screen. resizeEvent() positions these children.
 * readPlace() keeps the keys writePlace() needs, so a window that never read a place writes none.
 */
#include "ui/ToolWindow.h"

#include <QMouseEvent>
#include <QWindow>

namespace velmora::ui {
namespace {

// Bottom-right grip: a press starts a system resize from that corner.
class CornerGrip : public QWidget {
public:
    explicit CornerGrip(QWidget* parent) : QWidget(parent) {
        setObjectName("sizeGrip");
        setFixedSize(16, 17);
        setCursor(Qt::SizeFDiagCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A MagnetGroup filtering this grip consumes the left press before it gets here.
        if (event->button() == Qt::LeftButton) {
            if (QWindow* handle = window()->windowHandle())
                handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        }
    }
};

} // namespace

ToolWindow::ToolWindow(const QString& caption, QSize designedSize, bool withHideButton,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      title_(new TitlePanel(caption, withHideButton, this)), body_(new QWidget(this)) {
    setWindowTitle(caption);
    resize(designedSize);
    connect(title_, &TitlePanel::hideClicked, this, [this] { hideButtonClick(); });
}

void ToolWindow::hideButtonClick() {
    // Hidden before the signal, so receivers find the window already gone. An override that does
    // not call this version must emit hiddenByUser() itself if it is wanted.
    hide();
    emit hiddenByUser();
}

void ToolWindow::resizeEvent(QResizeEvent* event) {
    title_->setGeometry(0, 0, width(), TitlePanel::kHeight);
    body_->setGeometry(0, TitlePanel::kHeight, width(), height() - TitlePanel::kHeight);
    if (grip_) {
        // The grip overlaps the body and must lie above it to receive the press.
        grip_->move(width() - grip_->width(), height() - grip_->height());
        grip_->raise();
    }
    QWidget::resizeEvent(event);
}

void ToolWindow::addSizeGrip() {
    // The grip reaches its corner at the next resizeEvent(). A second call adds nothing.
    if (!grip_) grip_ = new CornerGrip(this);
}

void applyStoredPlace(QWidget* window, int top, int left, int width, int height) {
    window->move(window->x(), top);
    window->move(left, top);
    window->resize(width, window->height());
    window->resize(width, height);
}

void ToolWindow::readPlace(const ConfigReader& config, const PlaceKeys& keys) {
    placeKeys_ = keys;
    applyStoredPlace(this, config.integer(keys.top), config.integer(keys.left),
                     config.integer(keys.width), config.integer(keys.height));
    // Shown last, so it appears at its stored place. A stored false does not hide a window that is
    // already visible.
    if (config.boolean(keys.visible)) show();
}

void ToolWindow::writePlace(ConfigValues& values) const {
    if (!placeKeys_) return;
    values.setBool(placeKeys_->visible, isVisible());
    values.setInteger(placeKeys_->top, y());
    values.setInteger(placeKeys_->left, x());
    values.setInteger(placeKeys_->width, width());
    values.setInteger(placeKeys_->height, height());
}

} // namespace velmora::ui
