#pragma once
// The preset dialog: borderless, 239 x 220, black, opened at the centre of the screen.

#include "ui/ToolWindow.h"

class TFormPreset : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    explicit TFormPreset(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};
