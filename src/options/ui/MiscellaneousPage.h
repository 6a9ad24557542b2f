#pragma once
// The options window's "Miscellaneous" tab: the playback buffer, the fade at
// the end of a track, the output rate of the next start, the tracker-module
// modes, the MIDI SoundFont and the screen-saver switch. Each setting is live
// from the moment it changes: the buffer in the engine, the fade in the
// playlist, the module modes and the SoundFont for what is opened next.

#include "audio/EngineTypes.h"
#include "options/playback/ScreenSaverInhibit.h"
#include "options/playback/SoundFonts.h"
#include "options/ui/OptionsPage.h"

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace velmora::options {

class MiscellaneousPage : public OptionsPage {
    Q_OBJECT
public:
    explicit MiscellaneousPage(const OptionsContext& context, QWidget* parent = nullptr);

    void writeConfig(ConfigValues& values) const override;
    void pageShown() override;

    // The rate the output is to run at from the next start.
    std::uint32_t chosenOutputRate() const { return chosenRate_; }
    // The SoundFont set for new MIDI streams (0 for none of ours).
    audio::Handle midiFont() const { return midiFont_; }
    const std::vector<playback::SoundFontFile>& soundFonts() const { return fonts_; }
    playback::ScreenSaverInhibit& screenSaver() { return screenSaver_; }

    QLabel* lbBuflen;
    QSlider* BufferlenTrck;
    QLabel* lbFading;
    QSlider* FadingTrck;
    QComboBox* ComboFreq;
    QComboBox* MidiF2S;
    QCheckBox* ScreenSaverChk;
    QLabel* lbFastProWay;
    QSlider* FastProTrck;
    QLabel* lbSurround;
    QSlider* SurroundModeTrck;
    QLabel* lbRamping;
    QSlider* RampingTrck;

private:
    void buildControls();
    void readSettings(const ConfigReader& config);
    void bufferChanged(int value);
    void fadingChanged(int value);
    void rateChosen(int entry);
    void moduleModeChanged();
    void soundFontStartup(int storedEntry);
    void soundFontChosen(int entry);
    bool applySoundFont(const playback::SoundFontFile& font);
    void screenSaverClicked(bool checked);

    player::Player* player_;
    std::filesystem::path appDir_;
    std::uint32_t chosenRate_ = 44100;
    std::vector<playback::SoundFontFile> fonts_;
    audio::Handle midiFont_ = 0;
    int midiEntry_ = -1; // the entry whose font is set
    playback::ScreenSaverInhibit screenSaver_;
};

} // namespace velmora::options
