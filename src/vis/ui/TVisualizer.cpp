/*
 * Makes a tool window titled "Visualizer" and restores its place and visibility from the settings,
 * which writeConfig later stores again through the base class.
 */
#include "vis/ui/TVisualizer.h"

using namespace velmora;

TVisualizer::TVisualizer(const ConfigReader& config, QWidget* parent)
    : ToolWindow("Visualizer", QSize(400, 170), true, parent) {
    setObjectName("Visualizer");
    addSizeGrip();
    readPlace(config, {ConfigKey::VisGenVisible, ConfigKey::VisGenTop, ConfigKey::VisGenLeft,
                       ConfigKey::VisGenWidth, ConfigKey::VisGenHeight});
}

void TVisualizer::writeConfig(ConfigValues& values) const {
    writePlace(values);
}
