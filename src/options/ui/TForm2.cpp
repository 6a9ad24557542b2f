/*
 * Builds the "Options" tool window and leaves its stored settings to ToolWindow: the constructor
 * passes the config reader and the keys to keepSettings, and writeConfig hands the target values
 * to writeKeptSettings.
 */
#include "options/ui/TForm2.h"

using namespace velmora;

TForm2::TForm2(const ConfigReader& config, QWidget* parent)
    : ToolWindow("Options", QSize(420, 300), true, parent) {
    setObjectName("Form2");
    // This is the one place here that names the window's keys; writeConfig has no list of its own.
    // A new setting that should be kept this way has to be added here.
    keepSettings(config, {ConfigKey::OptionsLoadSkins,         ConfigKey::OptionsHue,
                          ConfigKey::OptionsSaturation,        ConfigKey::OptionsBackgroundColor,
                          ConfigKey::OptionsSpectrumBarsColor, ConfigKey::OptionsSpectrumTopsColor,
                          ConfigKey::OptionsCircleColor,       ConfigKey::OptionsOscilloscopeColor,
                          ConfigKey::OptionsSpectrumMode,      ConfigKey::OptionsCircleScopeMode,
                          ConfigKey::OptionsOcilloScopeMode,   ConfigKey::OptionsBufferLenght,
                          ConfigKey::OptionsFrequency,         ConfigKey::OptionsComboFrequency,
                          ConfigKey::OptionsSurroundMode,      ConfigKey::OptionsPlaybMode,
                          ConfigKey::OptionsRampingMode,       ConfigKey::OptionsFadingTime,
                          ConfigKey::OptionsMidiFont,          ConfigKey::OptionsIcon,
                          ConfigKey::OptionsScreenRes,         ConfigKey::OptionsVisType,
                          ConfigKey::OptionsPlgSelect,         ConfigKey::OptionsModSelect,
                          ConfigKey::OptionsDspSelection});
}

void TForm2::writeConfig(ConfigValues& values) const {
    writeKeptSettings(values);
}
