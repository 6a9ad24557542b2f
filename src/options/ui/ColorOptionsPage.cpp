/*
 * Lets the user pick the skin, its hue and saturation, six colours and the visuals' mode, and
 * carries these between the configuration, the SkinManager and the running visuals. The
 * constructor builds the controls and then feeds the stored values in, partly through the handlers
 * that serve the user's clicks; writeConfig later collects the current state. The skin has to be
 * set before hue and saturation, because a skin change puts both bars to 0. The visuals may be
 * absent, in which case the page's own colour copies are what gets saved.
 */
#include "options/ui/ColorOptionsPage.h"

#include "options/skins/SkinList.h"
#include "options/ui/SkinManager.h"
#include "platform/AppPaths.h"
#include "ui/Messages.h"
#include "vis/BuiltInVisuals.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace velmora::options {

namespace {

// The swatch index ties together these captions, kSwatchKeys, colours_, Indicators and the cases
// of applyColour. Moving an entry in one means moving it in all of them.
constexpr const char* kSwatchCaptions[ColorOptionsPage::kSwatches] = {
    "Background:", "Spectrum Bars:", "Spectrum tops:",
    "Circle :",    "Oscilloscope:",  "EQ Indicator:"};
constexpr ConfigKey kSwatchKeys[ColorOptionsPage::kSwatches] = {
    ConfigKey::OptionsBackgroundColor,   ConfigKey::OptionsSpectrumBarsColor,
    ConfigKey::OptionsSpectrumTopsColor, ConfigKey::OptionsCircleColor,
    ConfigKey::OptionsOscilloscopeColor, ConfigKey::EqIndicatorColor};

QColor toQColor(ColourValue c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}
// The components run from 0 to 255, so the casts lose nothing. Alpha is not carried over.
ColourValue fromQColor(const QColor& c) {
    return rgb(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

QSlider* trackBar(const char* name, const char* hint, int max, QWidget* parent) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setToolTip(hint);
    // QSlider clamps to this range, so a stored hue of 400 arrives as 360.
    bar->setRange(0, max);
    bar->setFixedHeight(18);
    return bar;
}

} // namespace

ColorOptionsPage::ColorOptionsPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabColors", parent), visuals_(context.visuals),
      skins_(new SkinManager(platform::dataFolders(context.appDir, "Skins"), this)) {
    const ConfigReader& config = context.config;
    // Kept as a function object, so swatchClick does not depend on the dialog itself. getColor
    // returns an invalid colour when the user cancels, which becomes nullopt here.
    chooser_ = [this](const QColor& current) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(current, this);
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    };
    buildControls();
    // The skin first (its before-change hook puts hue and saturation to 0),
    // then the stored hue and saturation through their bars.
    connect(skins_, &SkinManager::beforeSkinChange, this, &ColorOptionsPage::resetHueAndSaturation);
    // A stored skin that is not there (yet) or cannot be used shows the
    // built-in look, and its name is kept for config.ini until another skin
    // is chosen. One that is there but refused is said once, with the
    // program's other start-up problems.
    const std::string stored = config.text(ConfigKey::OptionsLoadSkins);
    // The problem text is taken before the fallback, since that is another setSkinName call and
    // may replace it.
    if (!skins_->setSkinName(stored)) {
        if (skins_->lastFailure() == SkinManager::Failure::Refused)
            startupProblem_ = skins_->lastProblem() + " The built-in skin is used instead.";
        skins_->setSkinName(skins::kBuiltInStoredName);
        missingSkinName_ = stored;
    }
    // Setting a bar emits valueChanged, which passes the value to skins_. A stored 0 emits
    // nothing, as the bar already stands at 0.
    sTrackBarHue->setValue(config.integer(ConfigKey::OptionsHue));
    sTrackBarSat->setValue(config.integer(ConfigKey::OptionsSaturation));

    for (int i = 0; i < kSwatches; ++i) {
        colours_[std::size_t(i)] = config.colour(kSwatchKeys[i]);
        paintSwatch(i);
    }
    // Only the first five colours belong to the visuals. The sixth, for the EQ indicator, is
    // loaded and painted above but not passed on here.
    if (visuals_) {
        visuals_->setBackground(colours_[0]);
        visuals_->spectrum.BarColor = colours_[1];
        visuals_->spectrum.TopColor = colours_[2];
        visuals_->circle.LineColor = colours_[3];
        visuals_->oscilloscope.LineColor = colours_[4];
    }
    // The radio buttons in order; checking one that was not checked runs its
    // click handler, so a stored Mode1 leaves the renderers at their style 0.
    const ConfigKey modes[] = {ConfigKey::OptionsSpectrumMode, ConfigKey::OptionsCircleScopeMode,
                               ConfigKey::OptionsOcilloScopeMode};
    // If several flags are stored as true, the last one wins: with false, true, true, mode 1 is
    // clicked and then mode 2, which stays. With none set, the first button remains checked.
    for (int mode = 0; mode < 3; ++mode)
        if (config.boolean(modes[mode]) && checkedMode_ != mode) modeClick(mode);
}

ColorOptionsPage::~ColorOptionsPage() = default;

void ColorOptionsPage::buildControls() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    auto* skinGroup = new QGroupBox("Skin Manager", this);
    skinGroup->setObjectName("GroupBoxSkins");
    auto* skinLayout = new QVBoxLayout(skinGroup);
    skinLayout->setContentsMargins(4, 2, 4, 4);
    skinLayout->setSpacing(1);
    auto* hueLabel = new QLabel("Skin Hue:", skinGroup);
    sTrackBarHue = trackBar("sTrackBarHue", "Skin Hue", 360, skinGroup);
    auto* satLabel = new QLabel("Skin Saturation:", skinGroup);
    sTrackBarSat = trackBar("sTrackBarSat", "Skin Saturation", 256, skinGroup);
    SkinBox = new QListWidget(skinGroup);
    SkinBox->setObjectName("SkinBox");
    SkinBox->setSortingEnabled(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{hueLabel, sTrackBarHue, satLabel, sTrackBarSat})
        skinLayout->addWidget(w);
    skinLayout->addWidget(SkinBox, 1);
    layout->addWidget(skinGroup, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* colourGroup = new QGroupBox("Color Manager", this);
    colourGroup->setObjectName("GroupBoxColors");
    auto* grid = new QGridLayout(colourGroup);
    grid->setContentsMargins(4, 2, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    for (int i = 0; i < kSwatches; ++i) {
        grid->addWidget(new QLabel(kSwatchCaptions[i], colourGroup), i, 0);
        auto* swatch = new QPushButton(colourGroup);
        swatch->setObjectName(QString("Indicator%1").arg(i));
        swatch->setFixedSize(36, 14);
        swatch->setFlat(true);
        grid->addWidget(swatch, i, 1);
        Indicators[std::size_t(i)] = swatch;
        // i is captured by value, because the loop variable is gone by the time a click arrives.
        connect(swatch, &QPushButton::clicked, this, [this, i] { swatchClick(i); });
    }
    right->addWidget(colourGroup);

    auto* modeGroup = new QGroupBox("Spectrum Mode", this);
    modeGroup->setObjectName("GroupBoxModes");
    auto* modeLayout = new QHBoxLayout(modeGroup);
    modeLayout->setContentsMargins(4, 2, 4, 2);
    for (int mode = 0; mode < 3; ++mode) {
        // Radio buttons with the same parent exclude each other, so checking one unchecks the
        // other two without further code.
        auto* button = new QRadioButton(modeGroup);
        button->setObjectName(QString("Mode%1").arg(mode + 1));
        modeLayout->addWidget(button);
        Modes[std::size_t(mode)] = button;
        connect(button, &QRadioButton::clicked, this, [this, mode] { modeClick(mode); });
    }
    // setChecked does not emit clicked, so modeClick does not run and the visuals are left alone.
    Modes[0]->setChecked(true);
    right->addWidget(modeGroup);
    right->addStretch(1);
    layout->addLayout(right);

    // From here on every change of a bar reaches skins_, whether it comes from the user, the
    // stored values or resetHueAndSaturation.
    connect(sTrackBarHue, &QSlider::valueChanged, this, &ColorOptionsPage::sTrackBarHueChange);
    connect(sTrackBarSat, &QSlider::valueChanged, this, &ColorOptionsPage::sTrackBarSatChange);
    connect(SkinBox, &QListWidget::itemClicked, this, &ColorOptionsPage::SkinBoxClick);
}

// Rebuilding at each showing picks up skins added or removed since the last one.
void ColorOptionsPage::pageShown() {
    rebuildSkinList();
}

void ColorOptionsPage::rebuildSkinList() {
    // Updates are held back so that the list is not repainted for each entry. clear() also drops
    // the selection.
    SkinBox->setUpdatesEnabled(false);
    SkinBox->clear();
    for (const std::string& name : skins_->availableSkins())
        SkinBox->addItem(QString::fromStdString(name));
    SkinBox->setUpdatesEnabled(true);
}

void ColorOptionsPage::SkinBoxClick(QListWidgetItem* item) {
    if (!item) return;
    const std::string name = item->text().toStdString();
    // The placeholder entry is no skin. Leaving early for the current skin also keeps its hue and
    // saturation, which a skin change would reset.
    if (name == skins::kNoExternalSkins || skins_->isCurrent(name)) return;
    if (skins_->setSkinName(name)) {
        // Now that a skin was chosen, writeConfig must store its name and no longer the one kept
        // from start-up.
        missingSkinName_.clear();
        return;
    }
    // The current skin stays; the user hears why the chosen one did not come.
    ui::showMessage(QMessageBox::Warning,
                    QString::fromStdString(skins_->lastProblem() + " The current skin stays."),
                    this);
}

// Goes through the bars rather than calling skins_ directly, so that the positions shown and the
// manager's values fall to 0 together.
void ColorOptionsPage::resetHueAndSaturation() {
    sTrackBarHue->setValue(0);
    sTrackBarSat->setValue(0);
}

void ColorOptionsPage::sTrackBarHueChange(int position) {
    skins_->setHue(position);
}

void ColorOptionsPage::sTrackBarSatChange(int position) {
    skins_->setSaturation(position);
}

// A widget's own style sheet takes precedence over the application's, so the swatch keeps its
// colour under a skin that styles QPushButton. name() gives the "#rrggbb" form.
void ColorOptionsPage::paintSwatch(int index) {
    const QColor c = toQColor(colours_[std::size_t(index)]);
    Indicators[std::size_t(index)]->setStyleSheet(
        QString("QPushButton { background-color: %1; border: 1px solid #000000; }").arg(c.name()));
}

void ColorOptionsPage::swatchClick(int index) {
    const auto chosen = chooser_(toQColor(colours_[std::size_t(index)]));
    if (!chosen) return;
    // Stored first, because paintSwatch and applyColour both read colours_. A cancelled choice has
    // returned before this and changes nothing.
    colours_[std::size_t(index)] = fromQColor(*chosen);
    paintSwatch(index);
    applyColour(index);
}

void ColorOptionsPage::applyColour(int index) {
    const ColourValue c = colours_[std::size_t(index)];
    // Handled before the test of visuals_, since the indicator is not part of the visuals and its
    // colour must go out without them too.
    if (index == 5) {
        if (indicatorTarget_) indicatorTarget_(c);
        return;
    }
    if (!visuals_) return;
    switch (index) {
    case 0:
        // writeConfig reads the background back from spectrum.BackgroundColor, so setBackground
        // has to reach that field for the choice to be saved.
        visuals_->setBackground(c);
        break;
    case 1:
        visuals_->spectrum.BarColor = c;
        break;
    case 2:
        visuals_->spectrum.TopColor = c;
        break;
    case 3:
        visuals_->circle.LineColor = c;
        break;
    default:
        visuals_->oscilloscope.LineColor = c;
        break;
    }
}

// Serves both the user's click and the constructor. setChecked matters for the latter, where no
// button was pressed; checkedMode_ is what writeConfig goes by.
void ColorOptionsPage::modeClick(int mode) {
    checkedMode_ = mode;
    Modes[std::size_t(mode)]->setChecked(true);
    if (visuals_) visuals_->setStyle(mode);
}

void ColorOptionsPage::writeConfig(ConfigValues& values) const {
    OptionsPage::writeConfig(values);
    // If the stored skin "Foo" could not be loaded, the built-in one is in use but "Foo" is
    // written again, so it comes back once its files do.
    values.setText(ConfigKey::OptionsLoadSkins,
                   missingSkinName_.empty() ? skins_->skinName() : missingSkinName_);
    values.setInteger(ConfigKey::OptionsHue, skins_->hue());
    values.setInteger(ConfigKey::OptionsSaturation, skins_->saturation());
    // The renderers' own fields are saved when they exist, so a colour set on them from elsewhere
    // is kept as well.
    if (visuals_) {
        values.setColour(ConfigKey::OptionsBackgroundColor, visuals_->spectrum.BackgroundColor);
        values.setColour(ConfigKey::OptionsSpectrumBarsColor, visuals_->spectrum.BarColor);
        values.setColour(ConfigKey::OptionsSpectrumTopsColor, visuals_->spectrum.TopColor);
        values.setColour(ConfigKey::OptionsCircleColor, visuals_->circle.LineColor);
        values.setColour(ConfigKey::OptionsOscilloscopeColor, visuals_->oscilloscope.LineColor);
    } else {
        for (int i = 0; i < 5; ++i)
            values.setColour(kSwatchKeys[i], colours_[std::size_t(i)]);
    }
    // Taken from colours_ in both cases, which is why the loop above stops at 5.
    values.setColour(ConfigKey::EqIndicatorColor, colours_[5]);
    // One number makes the three flags, so at most one is written as true.
    values.setBool(ConfigKey::OptionsSpectrumMode, checkedMode_ == 0);
    values.setBool(ConfigKey::OptionsCircleScopeMode, checkedMode_ == 1);
    values.setBool(ConfigKey::OptionsOcilloScopeMode, checkedMode_ == 2);
}

} // namespace velmora::options
