#pragma once
// The visualisation plug-in window: borderless, title "Visualizer" with
// "Hide", a resize grip, its place, size and visibility kept in config.ini.

#include "ui/ToolWindow.h"

class VisualizerWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    VisualizerWindow(const velmora::ConfigReader& config, QWidget* parent = nullptr);
    void writeConfig(velmora::ConfigValues& values) const;

    // The visualisation plug-in host is not built yet: no plug-in can be
    // chosen, so there is nothing to start or stop.
    void StartPlugin() {}
    void StopPlugin() {}
};
