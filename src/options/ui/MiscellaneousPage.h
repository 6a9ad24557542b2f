#pragma once
// The options window's "Miscellaneous" tab.

#include "options/ui/OptionsPage.h"

namespace velmora::options {

class MiscellaneousPage : public OptionsPage {
    Q_OBJECT
public:
    explicit MiscellaneousPage(const OptionsContext& context, QWidget* parent = nullptr);
};

} // namespace velmora::options
