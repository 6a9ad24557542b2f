#pragma once
// The equalizer window: borderless, title "Equalizer" with "Hide", its place,
// size and visibility kept in config.ini.

#include "ui/ToolWindow.h"

class TEq : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    TEq(const velmora::ConfigReader& config, QWidget* parent = nullptr);
    void writeConfig(velmora::ConfigValues& values) const;
};
