#include "options/ui/MiscellaneousPage.h"

namespace velmora::options {

MiscellaneousPage::MiscellaneousPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabMisc", parent) {
    keepSettings(context.config, {ConfigKey::OptionsBufferLenght, ConfigKey::OptionsFrequency,
                                  ConfigKey::OptionsComboFrequency, ConfigKey::OptionsSurroundMode,
                                  ConfigKey::OptionsPlaybMode, ConfigKey::OptionsRampingMode,
                                  ConfigKey::OptionsFadingTime, ConfigKey::OptionsMidiFont});
    showNotBuilt("The playback settings");
}

} // namespace velmora::options
