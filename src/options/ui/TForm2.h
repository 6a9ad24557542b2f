#pragma once
// The options window: borderless, title "Options"; shown and hidden from the
// main window. It owns the "Options" section of config.ini.

#include "ui/ToolWindow.h"

class TForm2 : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    TForm2(const velmora::ConfigReader& config, QWidget* parent = nullptr);
    void writeConfig(velmora::ConfigValues& values) const;
};
