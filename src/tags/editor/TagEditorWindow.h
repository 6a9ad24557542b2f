#pragma once
// The tag editor window: borderless, client size 437 x 429, title "Tags
// Editor" with "Hide"; placed at the centre of the main window when shown.

#include "ui/ToolWindow.h"

class TagEditorWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    explicit TagEditorWindow(QWidget* mainWindow, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* mainWindow_;
};
