#include "options/ui/RadioPage.h"

namespace velmora::options {

RadioPage::RadioPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabRadio", parent) {
    (void)context;
    showNotBuilt("Internet radio");
}

} // namespace velmora::options
