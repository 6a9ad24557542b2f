/*
 * Builds the controls for the playback settings, fills them from the stored configuration and
 * passes changes on to the audio engine, the playlist and the player. The handlers are connected
 * before the stored values are set, so start-up values reach their targets the same way as a
 * user's changes. The player may be null; the labels then still follow the bars, but nothing is
 * passed on. A SoundFont's index in the list is also its index in fonts_, and midiFont_ and
 * midiEntry_ change only once a font has been loaded. At exit writeConfig reads most values
 * straight from the controls.
 */
#include "options/ui/MiscellaneousPage.h"

#include "options/playback/PlaybackSettings.h"
#include "player/Player.h"
#include "playlist/Playlist.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

namespace velmora::options {

using namespace playback;

namespace {

// The range is set before any stored value reaches the bar. QSlider pulls a value outside it to
// the nearer end, so a stored 7 on a bar from 0 to 2 becomes 2. The page step equals the single
// step, so Page Up moves no further than an arrow key.
QSlider* trackBar(const char* name, const char* hint, int min, int max, int step, QWidget* parent) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setToolTip(hint);
    bar->setRange(min, max);
    bar->setSingleStep(step);
    bar->setPageStep(step);
    bar->setFixedHeight(18);
    return bar;
}

QLabel* label(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

MiscellaneousPage::MiscellaneousPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabMisc", parent), player_(context.player), appDir_(context.appDir) {
    // The order matters: readSettings sets values on the widgets made here and relies on their
    // signals being connected already.
    buildControls();
    readSettings(context.config);
}

void MiscellaneousPage::buildControls() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);

    auto* left = new QVBoxLayout;
    left->setSpacing(1);
    lbBuflen = label("lbBuflen", QString::fromStdString(bufferLabel(kBufferDefaultMs)), this);
    BufferlenTrck =
        trackBar("BufferlenTrck", "Buffer Lenght", kBufferMinMs, kBufferMaxMs, kBufferStepMs, this);
    // Set before the signals are connected below, so this only places the bar and does not reach
    // the engine.
    BufferlenTrck->setValue(kBufferDefaultMs);
    lbFading = label("lbFading", QString::fromStdString(fadingLabel(0)), this);
    FadingTrck = trackBar("FadingTrck", "Fading-Time", kFadeMinMs, kFadeMaxMs, kFadeStepMs, this);
    ComboFreq = new QComboBox(this);
    ComboFreq->setObjectName("ComboFreq");
    // An entry's index is what rateChosen receives and what writeConfig stores, so the order of
    // kOutputRates matters to configurations already saved.
    for (std::uint32_t hz : kOutputRates)
        ComboFreq->addItem(QString::fromStdString(rateText(hz)));
    MidiF2S = new QComboBox(this);
    MidiF2S->setObjectName("MidiF2S");
    ScreenSaverChk = new QCheckBox("ScreenSaver Enabled", this);
    ScreenSaverChk->setObjectName("ScreenSaverChk");
    left->addWidget(lbBuflen);
    left->addWidget(BufferlenTrck);
    left->addWidget(lbFading);
    left->addWidget(FadingTrck);
    left->addWidget(label("lbFreq", "** DSP Sampling Rate:", this));
    left->addWidget(ComboFreq);
    left->addWidget(label("lbMidi", "* Midi SoundFont", this));
    left->addWidget(MidiF2S);
    left->addWidget(ScreenSaverChk);
    left->addStretch(1);

    auto* modules = new QGroupBox("Modules Options", this);
    modules->setObjectName("ModulesGroup");
    auto* column = new QVBoxLayout(modules);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(1);
    lbFastProWay = label("lbFastProWay",
                         QString::fromStdString(moduleLabel(ModuleSetting::PlaybackMode, 0)), this);
    FastProTrck = trackBar("FastProTrck", "Playback Mode", 0, 2, 1, modules);
    lbSurround = label("lbSurround",
                       QString::fromStdString(moduleLabel(ModuleSetting::SurroundMode, 0)), this);
    SurroundModeTrck = trackBar("SurroundModeTrck", "Surround Mode", 0, 2, 1, modules);
    lbRamping =
        label("lbRamping", QString::fromStdString(moduleLabel(ModuleSetting::Ramping, 0)), this);
    RampingTrck = trackBar("RampingTrck", "Ramping", 0, 2, 1, modules);
    for (QWidget* w : {static_cast<QWidget*>(lbFastProWay), static_cast<QWidget*>(FastProTrck),
                       static_cast<QWidget*>(lbSurround), static_cast<QWidget*>(SurroundModeTrck),
                       static_cast<QWidget*>(lbRamping), static_cast<QWidget*>(RampingTrck)})
        column->addWidget(w);
    column->addStretch(1);

    auto* note1 = label("lbNote1", "* These options do NOT affect current playing song.", this);
    auto* note2 = label("lbNote2", "** NEED to restart Velmora to apply new samplerate.", this);
    grid->addLayout(left, 0, 0);
    grid->addWidget(modules, 0, 1);
    grid->addWidget(note1, 1, 0, 1, 2);
    grid->addWidget(note2, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Connected only after the designed positions are set. From here on, any change of a bar's
    // value runs its handler, whether the user or the program made it.
    connect(BufferlenTrck, &QSlider::valueChanged, this, &MiscellaneousPage::bufferChanged);
    connect(FadingTrck, &QSlider::valueChanged, this, &MiscellaneousPage::fadingChanged);
    // The three bars share one handler because the module flags are built from all three positions
    // together. The handler takes no argument and reads the bars itself.
    for (QSlider* bar : {FastProTrck, SurroundModeTrck, RampingTrck})
        connect(bar, &QSlider::valueChanged, this, &MiscellaneousPage::moduleModeChanged);
    // Only a choice of the user's runs these; selecting by program runs none.
    connect(ComboFreq, &QComboBox::activated, this, &MiscellaneousPage::rateChosen);
    connect(MidiF2S, &QComboBox::activated, this, &MiscellaneousPage::soundFontChosen);
    // clicked comes only from the user, unlike toggled, so the setChecked calls in this class do
    // not run the handler.
    connect(ScreenSaverChk, &QCheckBox::clicked, this, &MiscellaneousPage::screenSaverClicked);
}

// Start-up: a bar moved by program runs its handler only when its position
// changes, so a stored value equal to the designed one leaves the engine and
// the label as they are; the fade handler runs in any case, then the
// SoundFont is set up.
void MiscellaneousPage::readSettings(const ConfigReader& config) {
    // Must come before soundFontStartup, which fills the list from fonts_ and checks the stored
    // entry against its size.
    fonts_ = findSoundFonts(appDir_, xdgDataDirs(std::getenv("XDG_DATA_DIRS")));

    // The bar limits the stored value to its range, and bufferChanged then sends the result to the
    // engine if the position moved.
    BufferlenTrck->setValue(config.integer(ConfigKey::OptionsBufferLenght));

    // The list shows the rate that is playing: the stored entry when it
    // agrees with the output, else the running rate's entry (the stored
    // "Frequency" when there is no output).
    audio::Engine* engine = player_ ? &player_->engine() : nullptr;
    // A running output wins over the stored rate: with 48000 stored and the output running at
    // 44100, chosenRate_ becomes 44100, and that is what is saved unless the user picks another
    // entry.
    chosenRate_ = engine && engine->isInitialised()
                      ? engine->outputRate()
                      : std::uint32_t(config.integer(ConfigKey::OptionsFrequency));
    // Selecting by program does not emit activated, so rateChosen does not run and chosenRate_
    // keeps the value just found.
    ComboFreq->setCurrentIndex(
        shownRateEntry(config.integer(ConfigKey::OptionsComboFrequency), chosenRate_));

    // Each bar that moves runs moduleModeChanged with the positions of that moment. With surround
    // 1, playback 0 and ramping 2 stored, it runs twice, first with ramping still at 0 and then
    // with the final set, so the last call leaves the right flags.
    SurroundModeTrck->setValue(config.integer(ConfigKey::OptionsSurroundMode));
    FastProTrck->setValue(config.integer(ConfigKey::OptionsPlaybMode));
    RampingTrck->setValue(config.integer(ConfigKey::OptionsRampingMode));
    FadingTrck->setValue(config.integer(ConfigKey::OptionsFadingTime));
    // setValue emits nothing when the stored time equals the bar's starting position, and the
    // playlist would then keep its own FadingTime. If the bar did move, this second call just sets
    // the same value again.
    fadingChanged(FadingTrck->value());

    soundFontStartup(config.integer(ConfigKey::OptionsMidiFont));
    ScreenSaverChk->setChecked(screenSaver_.enabled());
}

// The limited value goes to both the engine and the label, so the two agree.
void MiscellaneousPage::bufferChanged(int value) {
    const int ms = clampBufferMs(value);
    if (player_) player_->engine().setConfig(audio::ConfigOption::Buffer, std::uint32_t(ms));
    lbBuflen->setText(QString::fromStdString(bufferLabel(ms)));
}

// Without a player or a playlist only the label changes. The time still stands on the bar, from
// where writeConfig saves it.
void MiscellaneousPage::fadingChanged(int value) {
    const int ms = clampFadeMs(value);
    if (player_ && player_->playlist()) player_->playlist()->FadingTime = ms;
    lbFading->setText(QString::fromStdString(fadingLabel(ms)));
}

// Only remembers the rate; the running output is not touched. An entry for which rateOfEntry gives
// no rate leaves the earlier choice in place.
void MiscellaneousPage::rateChosen(int entry) {
    if (const auto hz = rateOfEntry(entry)) chosenRate_ = *hz;
}

// Rewrites all three labels whichever bar moved, then replaces the player's module flags.
void MiscellaneousPage::moduleModeChanged() {
    lbFastProWay->setText(
        QString::fromStdString(moduleLabel(ModuleSetting::PlaybackMode, FastProTrck->value())));
    lbSurround->setText(QString::fromStdString(
        moduleLabel(ModuleSetting::SurroundMode, SurroundModeTrck->value())));
    lbRamping->setText(
        QString::fromStdString(moduleLabel(ModuleSetting::Ramping, RampingTrck->value())));
    if (!player_) return;
    // The settings are fetched, changed in one field and handed back, so the other open settings
    // keep their values.
    player::OpenSettings open = player_->openSettings();
    open.moduleFlags =
        moduleFlags(FastProTrck->value(), SurroundModeTrck->value(), RampingTrck->value());
    player_->setOpenSettings(open);
}

// The list holds the SoundFonts found (Plugins under the program's folder
// first, so stored entries keep their meaning), shown in lower case. The
// stored entry's font is set for new MIDI streams and the playing channel.
// With no entry to choose, "No MidiFont." stands in; the warning that MIDI
// stays silent is given only when no SoundFont exists at all.
void MiscellaneousPage::soundFontStartup(int storedEntry) {
    // Added in the order of fonts_, so that a list index can be used directly as an index into it.
    for (const SoundFontFile& font : fonts_)
        MidiF2S->addItem(QString::fromStdString(font.name).toLower());
    if (storedEntry >= 0 && storedEntry < int(fonts_.size())) {
        MidiF2S->setCurrentIndex(storedEntry);
        const SoundFontFile& font = fonts_[std::size_t(storedEntry)];
        // With an error code is_regular_file returns false instead of throwing. A font file that
        // has gone is then skipped without a message; its entry stays selected, but midiEntry_
        // stays -1, so choosing the entry again tries to load it.
        std::error_code ec;
        if (std::filesystem::is_regular_file(font.path, ec) && !applySoundFont(font))
            std::fprintf(stderr, "velmora: the SoundFont %s could not be loaded\n",
                         font.path.c_str());
        return;
    }
    MidiF2S->addItem(QString("No MidiFont.").toLower());
    MidiF2S->setCurrentIndex(MidiF2S->count() - 1);
    if (fonts_.empty())
        ui::showMessage(QMessageBox::Information,
                        "The Midi will be disabled because you have any \nsoundfont packs "
                        "installed.",
                        this, "Confirm");
}

void MiscellaneousPage::soundFontChosen(int entry) {
    if (entry < 0 || entry >= int(fonts_.size())) return; // "No MidiFont."
    // activated is also emitted when the user picks the entry already selected; the font in use is
    // not loaded again.
    if (entry == midiEntry_) return;
    const SoundFontFile& font = fonts_[std::size_t(entry)];
    if (!applySoundFont(font)) {
        // The font set before stays, and so does its entry.
        int previous = midiEntry_;
        if (previous < 0 && MidiF2S->count() > int(fonts_.size())) previous = MidiF2S->count() - 1;
        MidiF2S->setCurrentIndex(previous);
        ui::showMessage(QMessageBox::Warning,
                        "Can not load the SoundFont: " + QString::fromStdString(font.name), this);
        return;
    }
    midiEntry_ = entry;
}

// Loads the font and makes it the one in use; on false, the font set before and its entry are
// unchanged. The argument must be an element of fonts_, because its index is worked out from its
// address.
bool MiscellaneousPage::applySoundFont(const SoundFontFile& font) {
    if (!player_) return false;
    audio::Engine& engine = player_->engine();
    const audio::Handle handle = engine.midiFontInit(font.path.string());
    if (handle == 0) return false;
    const std::vector<audio::Engine::MidiFont> set{{handle, -1, 0}};
    engine.midiStreamSetFonts(0, set);
    // Stream 0 above covers streams opened later; a channel that is already open has to be given
    // the new font itself.
    if (player_->channel() != 0) engine.midiStreamSetFonts(player_->channel(), set);
    // The old font is freed only after the new one has been set in both places, so it is not
    // released while still assigned there.
    if (midiFont_ != 0) engine.midiFontFree(midiFont_);
    midiFont_ = handle;
    // The distance from the first element is the index; a copy of the element would give a
    // meaningless number here.
    midiEntry_ = int(&font - fonts_.data());
    return true;
}

// Checked means the screen saver may start; unchecked holds an inhibit. When
// the desktop does not answer, the box goes back to what is really so.
void MiscellaneousPage::screenSaverClicked(bool checked) {
    if (!screenSaver_.setEnabled(checked)) {
        std::fprintf(stderr, "velmora: the screen saver could not be switched: %s\n",
                     screenSaver_.lastError().toLocal8Bit().constData());
        // Reads the real state back instead of just inverting the click. setChecked emits no
        // clicked signal, so this handler is not entered again.
        ScreenSaverChk->setChecked(screenSaver_.enabled());
    }
}

// The inhibit can also be reached through screenSaver(), so the box is brought up to date each
// time the tab is shown.
void MiscellaneousPage::pageShown() {
    ScreenSaverChk->setChecked(screenSaver_.enabled());
}

// Saves the bar positions and list indexes as they stand. The screen-saver state is not among the
// saved values.
void MiscellaneousPage::writeConfig(ConfigValues& values) const {
    values.setInteger(ConfigKey::OptionsBufferLenght, BufferlenTrck->value());
    // The rate is saved beside its list index because the running rate, not the stored entry,
    // decides what the list shows at the next start.
    values.setInteger(ConfigKey::OptionsFrequency, std::int32_t(chosenRate_));
    values.setInteger(ConfigKey::OptionsComboFrequency, ComboFreq->currentIndex());
    values.setInteger(ConfigKey::OptionsSurroundMode, SurroundModeTrck->value());
    values.setInteger(ConfigKey::OptionsPlaybMode, FastProTrck->value());
    values.setInteger(ConfigKey::OptionsRampingMode, RampingTrck->value());
    values.setInteger(ConfigKey::OptionsFadingTime, FadingTrck->value());
    values.setInteger(ConfigKey::OptionsMidiFont, MidiF2S->currentIndex());
}

} // namespace velmora::options
