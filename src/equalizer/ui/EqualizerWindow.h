#pragma once
// The equalizer window: ten band sliders, the gain and reverb sliders, the
// two level meters, On/Off and Auto, and the band curve. It reads its
// controls, hands them to the equalizer core (equalizer/EqualizerEffects,
// EqCurve, LevelHold) and shows what comes back; the effects go onto the
// player's channel before each new channel starts.

#include "audio/EngineTypes.h"
#include "equalizer/EqualizerEffects.h"
#include "equalizer/LevelHold.h"
#include "ui/ToolWindow.h"
#include "vis/Surface.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <array>
#include <memory>

namespace velmora::player {
class Player;
}

class EqualizerWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    // Without a player the window works on no channel (every effect call
    // then changes nothing).
    EqualizerWindow(const velmora::ConfigReader& config, velmora::player::Player* player = nullptr,
                    QWidget* parent = nullptr);
    ~EqualizerWindow() override;
    void writeConfig(velmora::ConfigValues& values) const;

    // The effects onto the playing channel (caption "On") or off it.
    void ApplyEffects();
    // The automatic gain onto the playing channel or off it.
    void SetDSP_Auto();
    // The 50 ms level timer; the main window switches it with playback. It
    // runs only while the window is shown: hidden meters need no levels.
    void setLevelTimer(bool on);
    void resetLevelMeters();
    // A band or the gain slider moved: the curve, then the effects.
    void Trackbar1Change();
    // The reverb slider moved: the reverb's mix and the value label.
    void UpdateREV(int position);
    // One tick of the level timer: the meters from the channel's level.
    void LevelTimerTimer();

    // The window the "Preset" button shows and hides.
    void setPresetWindow(QWidget* window) { presetWindow_ = window; }
    velmora::ColourValue indicatorColour() const { return indicator_; }
    // The options window's colour choice: the curve and the meters take it at once.
    void setIndicatorColour(velmora::ColourValue colour);
    bool autoGain() const { return autoGain_; }
    velmora::equalizer::SliderPositions sliderPositions() const;
    const velmora::equalizer::EqualizerEffects* effects() const { return effects_.get(); }
    const velmora::vis::Surface& curveSurface() const { return curveSurface_; }

    // Controls (public: the preset window and the tests reach them).
    QPushButton* btnPreset;
    QPushButton* btnAuto;
    QPushButton* EqOnOffbut;
    std::array<QSlider*, velmora::equalizer::kBandCount> bandSliders{};
    QSlider* GainTrack;
    QSlider* Trackbar11; // reverb
    QLabel* lblRevValue;
    QProgressBar* meterLeft;
    QProgressBar* meterRight;
    QWidget* curveStrip;
    QTimer LevelTimer;

signals:
    // A text for the main window's information line (the slider readout).
    void readout(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void EqOnOffbutClick();
    void btnAutoClick();
    void drawCurve();
    void colourMeters();
    audio::Handle channel() const;

    velmora::player::Player* player_;
    std::unique_ptr<velmora::equalizer::EqualizerEffects> effects_;
    velmora::equalizer::LevelHold hold_;
    velmora::vis::Surface curveSurface_;
    velmora::ColourValue indicator_;
    bool autoGain_ = false;
    bool levelsWanted_ = false; // playback asked for the level timer
    QWidget* presetWindow_ = nullptr;
};
