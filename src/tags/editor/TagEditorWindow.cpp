#include "tags/editor/TagEditorWindow.h"

TagEditorWindow::TagEditorWindow(QWidget* mainWindow, QWidget* parent)
    : ToolWindow("Tags Editor", QSize(437, 429), true, parent), mainWindow_(mainWindow) {
    setObjectName("Form4");
}

void TagEditorWindow::showEvent(QShowEvent* event) {
    if (mainWindow_) {
        const QRect m = mainWindow_->frameGeometry();
        move(m.x() + m.width() / 2 - width() / 2, m.y() + m.height() / 2 - height() / 2);
    }
    ToolWindow::showEvent(event);
}
