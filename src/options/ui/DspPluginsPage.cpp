#include "options/ui/DspPluginsPage.h"

namespace velmora::options {

DspPluginsPage::DspPluginsPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabDsp", parent) {
    keepSettings(context.config, {ConfigKey::OptionsDspSelection});
    showNotBuilt("The DSP plug-in list");
}

} // namespace velmora::options
