#include "options/ui/RipperPage.h"

namespace velmora::options {

RipperPage::RipperPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabRipper", parent) {
    (void)context;
    showNotBuilt("The music ripper");
}

} // namespace velmora::options
