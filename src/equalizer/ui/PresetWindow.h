#pragma once
// The preset dialog: borderless, 239 x 220, black, opened at the centre of the screen.

#include "ui/ToolWindow.h"

class PresetWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    explicit PresetWindow(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};
