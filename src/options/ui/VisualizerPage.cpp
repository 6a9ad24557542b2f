#include "options/ui/VisualizerPage.h"

namespace velmora::options {

VisualizerPage::VisualizerPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabVisualizer", parent) {
    keepSettings(context.config, {ConfigKey::OptionsScreenRes, ConfigKey::OptionsVisType,
                                  ConfigKey::OptionsPlgSelect, ConfigKey::OptionsModSelect});
    showNotBuilt("The visualisation plug-in list");
}

} // namespace velmora::options
