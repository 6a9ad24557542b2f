#pragma once
// The equalizer window: borderless, title "Equalizer" with "Hide", its place,
// size and visibility kept in config.ini.

#include "ui/ToolWindow.h"

class EqualizerWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    EqualizerWindow(const velmora::ConfigReader& config, QWidget* parent = nullptr);
    void writeConfig(velmora::ConfigValues& values) const;

    // What the main window asks of the equalizer for every new channel and
    // for pause, resume and stop. The effect chain, the automatic gain and
    // the level meters come with the equalizer's own controls; until then
    // these change nothing.
    void ApplyEffects() {}
    void SetDSP_Auto() {}
    void setLevelTimer(bool) {}
    void resetLevelMeters() {}
};
