#pragma once
// The options window's "About" tab.

#include "options/ui/OptionsPage.h"

namespace velmora::options {

class AboutPage : public OptionsPage {
    Q_OBJECT
public:
    explicit AboutPage(const OptionsContext& context, QWidget* parent = nullptr);
};

} // namespace velmora::options
