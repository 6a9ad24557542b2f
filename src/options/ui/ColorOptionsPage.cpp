#include "options/ui/ColorOptionsPage.h"

#include "vis/BuiltInVisuals.h"

namespace velmora::options {

ColorOptionsPage::ColorOptionsPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabColors", parent), visuals_(context.visuals) {
    const ConfigReader& config = context.config;
    keepSettings(
        config, {ConfigKey::OptionsLoadSkins, ConfigKey::OptionsHue, ConfigKey::OptionsSaturation});
    if (visuals_) {
        visuals_->setBackground(config.colour(ConfigKey::OptionsBackgroundColor));
        visuals_->spectrum.BarColor = config.colour(ConfigKey::OptionsSpectrumBarsColor);
        visuals_->spectrum.TopColor = config.colour(ConfigKey::OptionsSpectrumTopsColor);
        visuals_->circle.LineColor = config.colour(ConfigKey::OptionsCircleColor);
        visuals_->oscilloscope.LineColor = config.colour(ConfigKey::OptionsOscilloscopeColor);
    }
    // The radio buttons in order; checking one that was not checked runs its
    // click handler, so a stored Mode1 leaves the renderers at their style 0.
    const ConfigKey modes[] = {ConfigKey::OptionsSpectrumMode, ConfigKey::OptionsCircleScopeMode,
                               ConfigKey::OptionsOcilloScopeMode};
    for (int mode = 0; mode < 3; ++mode)
        if (config.boolean(modes[mode]) && checkedMode_ != mode) modeClick(mode);
    showNotBuilt("Choosing colours and skins");
}

void ColorOptionsPage::modeClick(int mode) {
    checkedMode_ = mode;
    if (visuals_) visuals_->setStyle(mode);
}

void ColorOptionsPage::writeConfig(ConfigValues& values) const {
    OptionsPage::writeConfig(values);
    if (visuals_) {
        values.setColour(ConfigKey::OptionsBackgroundColor, visuals_->spectrum.BackgroundColor);
        values.setColour(ConfigKey::OptionsSpectrumBarsColor, visuals_->spectrum.BarColor);
        values.setColour(ConfigKey::OptionsSpectrumTopsColor, visuals_->spectrum.TopColor);
        values.setColour(ConfigKey::OptionsCircleColor, visuals_->circle.LineColor);
        values.setColour(ConfigKey::OptionsOscilloscopeColor, visuals_->oscilloscope.LineColor);
    }
    values.setBool(ConfigKey::OptionsSpectrumMode, checkedMode_ == 0);
    values.setBool(ConfigKey::OptionsCircleScopeMode, checkedMode_ == 1);
    values.setBool(ConfigKey::OptionsOcilloScopeMode, checkedMode_ == 2);
}

} // namespace velmora::options
