#include "equalizer/ui/EqualizerWindow.h"

using namespace velmora;

EqualizerWindow::EqualizerWindow(const ConfigReader& config, QWidget* parent)
    : ToolWindow("Equalizer", QSize(392, 166), true, parent) {
    setObjectName("Eq");
    keepSettings(config,
                 {ConfigKey::EqGenOnOff, ConfigKey::EqGenAutoGain, ConfigKey::EqBar1,
                  ConfigKey::EqBar2, ConfigKey::EqBar3, ConfigKey::EqBar4, ConfigKey::EqBar5,
                  ConfigKey::EqBar6, ConfigKey::EqBar7, ConfigKey::EqBar8, ConfigKey::EqBar9,
                  ConfigKey::EqBar10, ConfigKey::EqBar11, ConfigKey::EqIndicatorColor});
    readPlace(config, {ConfigKey::EqGenVisible, ConfigKey::EqGenTop, ConfigKey::EqGenLeft,
                       ConfigKey::EqGenWidth, ConfigKey::EqGenHeight});
}

void EqualizerWindow::writeConfig(ConfigValues& values) const {
    writePlace(values);
    writeKeptSettings(values);
}
