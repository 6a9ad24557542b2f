#include "options/ui/AboutPage.h"

namespace velmora::options {

AboutPage::AboutPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabAbout", parent) {
    (void)context;
    showNotBuilt("The About text");
}

} // namespace velmora::options
