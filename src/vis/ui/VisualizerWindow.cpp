#include "vis/ui/VisualizerWindow.h"

using namespace velmora;

VisualizerWindow::VisualizerWindow(const ConfigReader& config, QWidget* parent)
    : ToolWindow("Visualizer", QSize(400, 170), true, parent) {
    setObjectName("Visualizer");
    addSizeGrip();
    readPlace(config, {ConfigKey::VisGenVisible, ConfigKey::VisGenTop, ConfigKey::VisGenLeft,
                       ConfigKey::VisGenWidth, ConfigKey::VisGenHeight});
}

void VisualizerWindow::writeConfig(ConfigValues& values) const {
    writePlace(values);
}
