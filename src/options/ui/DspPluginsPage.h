#pragma once
// The options window's "Dsp Plugins" tab.

#include "options/ui/OptionsPage.h"

namespace velmora::options {

class DspPluginsPage : public OptionsPage {
    Q_OBJECT
public:
    explicit DspPluginsPage(const OptionsContext& context, QWidget* parent = nullptr);
};

} // namespace velmora::options
