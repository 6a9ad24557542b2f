#pragma once
// The options window's "Music Ripper" tab.

#include "options/ui/OptionsPage.h"

namespace velmora::options {

class RipperPage : public OptionsPage {
    Q_OBJECT
public:
    explicit RipperPage(const OptionsContext& context, QWidget* parent = nullptr);
};

} // namespace velmora::options
