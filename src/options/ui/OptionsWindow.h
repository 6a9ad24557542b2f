#pragma once
// The options window: borderless, title "Options"; shown and hidden from the
// main window. It owns the "Options" section of config.ini and, at its
// creation, gives the main window's built-in renderers their colours and
// their common drawing style.

#include "ui/ToolWindow.h"
#include "vis/BuiltInVisuals.h"

class OptionsWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    OptionsWindow(const velmora::ConfigReader& config, velmora::vis::BuiltInVisuals* visuals,
                  QWidget* parent = nullptr);
    void writeConfig(velmora::ConfigValues& values) const;

    // The style radio buttons Mode1, Mode2, Mode3 (0, 1, 2); Mode1 is checked
    // at design time.
    int checkedMode() const { return checkedMode_; }
    void modeClick(int mode);

private:
    velmora::vis::BuiltInVisuals* visuals_;
    int checkedMode_ = 0;
};
