#pragma once
// The options window's "Extensions" tab.

#include "options/ui/OptionsPage.h"

namespace velmora::options {

class ExtensionsPage : public OptionsPage {
    Q_OBJECT
public:
    explicit ExtensionsPage(const OptionsContext& context, QWidget* parent = nullptr);
};

} // namespace velmora::options
