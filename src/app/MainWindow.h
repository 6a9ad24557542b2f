#pragma once
// The main window: the program's first window (closing it ends the program).
// It holds the player state the other windows reach through it, reads its
// settings at creation and writes every window's settings in its close query.

#include "app/AppInstances.h"
#include "app/MainWindowWidgets.h"
#include "app/MemoryWatchdog.h"
#include "app/SessionAutosave.h"
#include "audio/Engine.h"
#include "common/ConfigTable.h"
#include "player/Player.h"
#include "player/TransportLogic.h"
#include "vis/BuiltInVisuals.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignedWidth = 402;
    static constexpr int kDesignedHeight = 166;
    static constexpr const char* kIdleTitle = "--- Velmora Player By:Tarbek ---";

    // args: the command line without the program name. appDirOverride, when
    // not empty, replaces the executable's folder (tests use a folder of their own).
    // The window is a view of the player: it sends the user's requests to it
    // and shows what the player reports.
    MainWindow(velmora::app::AppInstances& instances, velmora::player::Player& player,
               std::vector<std::string> args, std::filesystem::path appDirOverride = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    std::filesystem::path appDir; // ends in a separator
    // How the player opens rows (handed to it at start-up).
    audio::ChannelFlags floatFlag = audio::ChannelFlags::None;
    std::uint32_t outputFreq = 44100;
    std::uint32_t recordChannel = 0, recordedStream = 0;
    std::int32_t recordInput = 0;

    std::filesystem::path configPath() const { return appDir / "config.ini"; }
    velmora::ScreenSize screenSize() const;

    // The close query: saves the playlist, then config.ini. False when the
    // settings could not be written (the program then keeps running). The
    // background saves stop first (a write under way is waited for).
    bool FormCloseQuery();
    // Rows 1 to 13 of the configuration table.
    void writeConfig(velmora::ConfigValues& values) const;
    // Every window's settings, as the close query writes them.
    velmora::ConfigValues collectConfig() const;
    // Why config.ini could not be read at start-up (empty when it could):
    // such a file is not replaced.
    const std::string& configReadProblem() const { return configReadProblem_; }
    // The background saves of the session (not owned; null for none).
    void setAutosave(velmora::app::SessionAutosave* autosave) { autosave_ = autosave; }
    // The start-up found a fault that ends the program at once (a wrong
    // audio library).
    bool endAtOnce = false;
    // No sound output could be started: the program runs on with playback
    // switched off (the playlist, tags and converter still work), and asking
    // to play says so again.
    bool outputMissing = false;
    // Why the recorder is off (empty while it works): the record button's
    // hint, and the message a press of it shows.
    QString recorderProblem;
    // False when the last accepted close could not save the settings (a
    // termination signal does not wait for a person to answer the error).
    bool savedAtClose = true;

    // Window commands.
    void btnEqClick();
    void btnPlClick();
    void btnVisClick();
    void btnOptionsClick();
    void btnMinimizeClick();
    void btnExitClick();
    void btnRepeatClick();
    void btnMuteClick();
    void btnUnmuteClick();

    // Sound-control change handlers.
    void tbVolumeChange();
    void tbBalanceChange();
    void tbTempoChange();
    void tbPitchChange();
    void tbSamplerateChange();

    // Playback requests, sent to the player.
    void playNext();
    void playPrevious();
    void pauseResume();
    void stopPlayback();
    // kind "init" for a new item, anything else for the periodic refresh.
    void showTime(const QString& kind);

    // Transport and display handlers.
    void btnPlayClick();
    void btnOpenClick();
    void PositionTimerTimer();
    // Moves the title and draws the visual; stops its timer while nothing
    // moves and nothing plays.
    void MotionTimerTimer();
    // The options window calls this after it changes the visuals' colours or
    // style, so that a resting visual shows them.
    void visualsChanged();
    void progressMouseDown(int x, Qt::MouseButtons held);
    void progressMouseMove(int x, Qt::MouseButtons held);
    void progressMouseUp(int x);
    void lblTimeClick();
    void lblTitleClick();
    void paintBoxClick();

    // The recorder strip.
    void btnRecClick(); // the record button and the stop-record picture
    void startRecording();
    void stopRecording();
    // The capture ended by itself (its file cannot be written further, or the
    // encoder program quit): the recording is finished with what was kept and
    // the user is told why. Runs on this thread, posted by the capture thread.
    void recordingEnded(std::uint32_t channel);
    void btnPlayRecClick();
    void btnClearRecClick();
    void cbInputsChange(int index);
    // The file the "Save Recorded" dialog chose and its filter entry (1 WAV,
    // 2 MP3, 3 Ogg); an empty path when cancelled. Tests replace the dialog.
    struct RecordingTarget {
        QString path;
        int filterEntry = 1;
    };
    std::function<RecordingTarget()> chooseRecordingFile;

    velmora::player::Player& player() { return player_; }
    // Called once the playlist window exists: the player plays its rows.
    void connectPlaylist();

    // The built-in renderers (the options window sets their colours and style).
    velmora::vis::BuiltInVisuals& visuals() { return visuals_; }
    QTimer PositionTimer;
    QTimer MotionTimer;

    // Controls (public: the other windows and the tests reach them).
    QWidget* topPanel;
    QWidget* controlsPanel;
    QWidget* titlePanel;
    QWidget* recordPanel;
    QPushButton* btnOptions;
    QToolButton* btnMinimize;
    QToolButton* btnExit;
    QPushButton* btnEq;
    QPushButton* btnPl;
    QPushButton* btnVis;
    velmora::app::TitleStrip* lblTitle; // the moving title
    velmora::app::ClickLabel* lblTime;
    QLabel* lblTotal;
    QLabel* lblInfo;        // main information label (sound controls)
    QLabel* lblChannelInfo; // channel information label
    QSlider* tbBalance;
    QSlider* tbVolume;
    QSlider* tbTempo;
    QSlider* tbPitch;
    QSlider* tbSamplerate;
    velmora::app::SeekBar* progressBar;
    QToolButton* btnRepeatOn;
    QToolButton* btnRepeatOff;
    QToolButton* btnPrevious;
    QToolButton* btnPlay;
    QToolButton* btnPause;
    QToolButton* btnStop;
    QToolButton* btnNext;
    QToolButton* btnOpen;
    QToolButton* btnMute;
    QToolButton* btnUnmute;
    QLabel* lblDebug; // heap status with the "hm" switch
    QToolButton* btnRec;
    QToolButton* imgStopRecording;
    QToolButton* btnClearRec;
    QToolButton* btnPlayRec;
    QComboBox* cbInputs;
    velmora::app::VisualBox* paintBox; // the built-in visual
    QString recordingsFolder;

    // Spectrum style, title motion and time label modes.
    int songBarMoves = 0;
    int timeFormat = 0;
    int spectrumStyle = 2;

    velmora::app::MemoryWatchdog& memoryWatchdog() { return *watchdog_; }
    audio::Engine& engine() { return engine_; }

signals:
    void closeAccepted();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void readConfig(const velmora::ConfigReader& config);
    void showRepeatState();
    void initAudio();
    // Opens the default recording device and lists its inputs; without one
    // the recorder is switched off quietly (recorderProblem says why).
    bool initRecording();
    void disableRecorder(const QString& why);
    // What the player reports: a row started, the state changed, a row failed.
    void itemStarted(int row);
    void playStateChanged(velmora::player::PlayState state);
    void playFailed(int row, velmora::player::PlayProblem problem);
    // The sound controls' values to the player (at start-up).
    void sendSoundSettings();
    void setLevelTimer(bool on);
    // Draws the chosen visual of the playing or paused channel into the paint
    // box's surface, or fills it with the background: false then. Sets
    // visualDrawn_ when the surface was drawn on.
    bool drawVisual();
    // True when the paint box's surface differs from what it shows (it is
    // then kept as what is shown, and the box must be repainted).
    bool presentVisual();
    // Restarts the motion timer (something may move or play again).
    void wakeMotion();
    RecordingTarget chooseRecordingFileDialog();
    void installWaveFormatChooser();

    // Why config.ini could not be read at start-up (empty when it could).
    std::string configReadProblem_;
    velmora::app::AppInstances& instances_;
    velmora::player::Player& player_;
    audio::Engine& engine_;
    std::vector<std::string> args_;
    std::filesystem::path appDirOverride_;
    velmora::app::MemoryWatchdog* watchdog_ = nullptr;
    velmora::app::SessionAutosave* autosave_ = nullptr;
    // The output refused the stored rate and runs at another: that one is saved.
    bool outputRateReplaced_ = false;
    bool closeAccepted_ = false;
    QElapsedTimer positionShown_; // since the last position update
    velmora::vis::BuiltInVisuals visuals_;
    velmora::player::TitleMotion titleMotion_;
    // What the visual reads each frame: 2048 bytes of 16-bit stereo sample
    // data, or 512 FFT magnitudes (made once, never per frame).
    std::array<std::int16_t, 4098> waveform_{};
    std::array<float, 513> fft_{};
    std::string recordedFile_;
    std::uint32_t recordEncoder_ = 0; // the capture's encoder while it records
    velmora::player::ProgressScale recordedScale_;
    std::array<float, 1024> floatWave_{};
    // The visual's frame as last painted (a repaint only when it changes).
    std::vector<std::uint32_t> shownFrame_;
    // The resting background colour the surface holds (none while a visual
    // is drawn): a resting visual is filled once, not on every tick.
    std::optional<std::uint32_t> restingBackground_;
    bool visualDrawn_ = false;
};
