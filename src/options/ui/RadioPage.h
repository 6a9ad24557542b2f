#pragma once
// The options window's "Radio" tab.

#include "options/ui/OptionsPage.h"

namespace velmora::options {

class RadioPage : public OptionsPage {
    Q_OBJECT
public:
    explicit RadioPage(const OptionsContext& context, QWidget* parent = nullptr);
};

} // namespace velmora::options
