#pragma once
// The options window's "Color Options" tab: the built-in renderers' colours
// and their common drawing style, the skin and its hue and saturation.

#include "options/ui/OptionsPage.h"

namespace velmora::options {

class ColorOptionsPage : public OptionsPage {
    Q_OBJECT
public:
    explicit ColorOptionsPage(const OptionsContext& context, QWidget* parent = nullptr);
    void writeConfig(ConfigValues& values) const override;

    // The style radio buttons Mode1, Mode2, Mode3 (0, 1, 2); Mode1 is checked
    // at design time.
    int checkedMode() const { return checkedMode_; }
    void modeClick(int mode);

private:
    vis::BuiltInVisuals* visuals_;
    int checkedMode_ = 0;
};

} // namespace velmora::options
