/*
 * An empty "Tags Editor" tool window that centres itself over the main window, when it has one, at
 * every show event.
 */
#include "tags/editor/TForm4.h"

TForm4::TForm4(QWidget* mainWindow, QWidget* parent)
    : ToolWindow("Tags Editor", QSize(437, 429), true, parent), mainWindow_(mainWindow) {
    setObjectName("Form4");
}

void TForm4::showEvent(QShowEvent* event) {
    if (mainWindow_) {
        const QRect m = mainWindow_->frameGeometry();
        move(m.x() + m.width() / 2 - width() / 2, m.y() + m.height() / 2 - height() / 2);
    }
    ToolWindow::showEvent(event);
}
