#pragma once
// The options window's "Color Options" tab: the skin with its hue and
// saturation (group "Skin Manager"), the six colours of the built-in
// renderers and of the equalizer's indicator (group "Color Manager"), and the
// renderers' common drawing style (group "Spectrum Mode").

#include "common/Colour.h"
#include "options/ui/OptionsPage.h"

#include <QColor>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;

namespace velmora::options {

class SkinManager;

class ColorOptionsPage : public OptionsPage {
    Q_OBJECT
public:
    explicit ColorOptionsPage(const OptionsContext& context, QWidget* parent = nullptr);
    ~ColorOptionsPage() override;
    void writeConfig(ConfigValues& values) const override;
    void pageShown() override;

    // The style radio buttons Mode1, Mode2, Mode3 (0, 1, 2); Mode1 is checked
    // at design time.
    int checkedMode() const { return checkedMode_; }
    void modeClick(int mode);

    // The swatches, Indicator0 .. Indicator5 (background, bars, tops, circle,
    // oscilloscope, equalizer indicator).
    static constexpr int kSwatches = 6;
    ColourValue swatchColour(int index) const { return colours_[std::size_t(index)]; }
    void swatchClick(int index);
    // Asks for a colour (a colour dialog preset to the current one); tests
    // put a chooser of their own here. nullopt is a cancel.
    using ColourChooser = std::function<std::optional<QColor>(const QColor& current)>;
    void setColourChooser(ColourChooser chooser) { chooser_ = std::move(chooser); }
    // Where the equalizer indicator's new colour goes at once (the equalizer
    // window's setter, wired by the program).
    void setIndicatorTarget(std::function<void(ColourValue)> target) {
        indicatorTarget_ = std::move(target);
    }

    // The skin list rebuilt (as when the tab is shown) and a click on one of
    // its names.
    void rebuildSkinList();
    void SkinBoxClick(QListWidgetItem* item);
    void sTrackBarHueChange(int position);
    void sTrackBarSatChange(int position);
    SkinManager& skinManager() { return *skins_; }
    // Why the skin stored in config.ini was not used (it is there but was
    // refused), for the start-up message; empty when there is nothing to say.
    const std::string& startupProblem() const { return startupProblem_; }

    QSlider* sTrackBarHue;
    QSlider* sTrackBarSat;
    QListWidget* SkinBox;
    std::array<QPushButton*, kSwatches> Indicators{};
    std::array<QRadioButton*, 3> Modes{};

private:
    void buildControls();
    void paintSwatch(int index);
    void applyColour(int index);
    void resetHueAndSaturation();

    vis::BuiltInVisuals* visuals_;
    SkinManager* skins_;
    std::array<ColourValue, kSwatches> colours_{};
    int checkedMode_ = 0;
    std::string missingSkinName_; // the stored skin when it could not be loaded
    std::string startupProblem_;
    ColourChooser chooser_;
    std::function<void(ColourValue)> indicatorTarget_;
};

} // namespace velmora::options
