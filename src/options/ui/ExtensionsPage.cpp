#include "options/ui/ExtensionsPage.h"

namespace velmora::options {

ExtensionsPage::ExtensionsPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabExtensions", parent) {
    keepSettings(context.config, {ConfigKey::OptionsIcon});
    showNotBuilt("Choosing the file types Velmora opens");
}

} // namespace velmora::options
