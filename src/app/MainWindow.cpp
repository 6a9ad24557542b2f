#include "app/MainWindow.h"

#include "common/CommandLine.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "options/ui/OptionsWindow.h"
#include "platform/AppPaths.h"
#include "playlist/ui/PlaylistWindow.h"
#include "ui/ButtonImages.h"
#include "ui/Controls.h"
#include "ui/InterfaceFont.h"
#include "ui/Messages.h"
#include "ui/TitlePanel.h"
#include "vis/ui/VisualizerWindow.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <cstdio>
#include <fenv.h>

using namespace velmora;

namespace {

// The main window's top panel: a press drags the window.
class DragPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) ui::startWindowMove(this);
        QWidget::mousePressEvent(event);
    }
};

QLabel* makeLabel(const QString& text, QWidget* parent, QRect place, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

QSlider* makeBar(Qt::Orientation o, int min, int max, int position, const QString& hint,
                 QWidget* parent, QRect place) {
    auto* bar = new QSlider(o, parent);
    bar->setRange(min, max);
    bar->setValue(position);
    bar->setToolTip(hint);
    bar->setGeometry(place);
    // Vertical bars have their minimum at the top.
    if (o == Qt::Vertical) bar->setInvertedAppearance(true);
    return bar;
}

QToolButton* makePictureButton(ui::ButtonImage image, const QString& hint, QWidget* parent,
                               QRect place) {
    auto* b = new QToolButton(parent);
    b->setToolTip(hint);
    b->setGeometry(place);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    const QSize iconSize = place.size() - QSize(4, 4);
    b->setIconSize(iconSize);
    b->setIcon(ui::buttonIcon(image, iconSize));
    return b;
}

} // namespace

MainWindow::MainWindow(app::AppInstances& instances, player::Player& player,
                       std::vector<std::string> args, std::filesystem::path appDirOverride,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), instances_(instances), player_(player),
      engine_(player.engine()), args_(std::move(args)), appDirOverride_(std::move(appDirOverride)) {
    setObjectName("Form1");
    setWindowTitle("Velmora");
    resize(kDesignedWidth, kDesignedHeight);
    setMinimumSize(400, 170);
    buildControls();
    connect(&player_, &player::Player::itemStarted, this, &MainWindow::itemStarted);
    connect(&player_, &player::Player::stateChanged, this, &MainWindow::playStateChanged);
    connect(&player_, &player::Player::playFailed, this, &MainWindow::playFailed);
    FormCreate();
    MotionTimer.start();
}

// The destroy handler: the playing channel first, then the recording device
// and the output.
MainWindow::~MainWindow() {
    PositionTimer.stop();
    MotionTimer.stop();
    if (player_.hasItem()) engine_.stop();
    player_.release();
    engine_.recordFree();
    engine_.free();
}

void MainWindow::buildControls() {
    topPanel = new DragPanel(this);
    topPanel->setObjectName("topPanel");
    topPanel->setGeometry(0, 0, kDesignedWidth, 25);
    topPanel->setAutoFillBackground(true);
    makeLabel("Velmora", topPanel, QRect(60, 5, 280, 15), true)
        ->setAttribute(Qt::WA_TransparentForMouseEvents);
    btnOptions = ui::makeButton("Options", "More Options...", topPanel, QRect(6, 4, 43, 15));
    btnMinimize =
        makePictureButton(ui::ButtonImage::Minimize, "Minimize", topPanel, QRect(370, 4, 14, 14));
    btnExit = makePictureButton(ui::ButtonImage::Close, "Exit", topPanel, QRect(384, 4, 14, 14));

    controlsPanel = new QWidget(this);
    controlsPanel->setObjectName("controlsPanel");
    controlsPanel->setGeometry(0, 25, kDesignedWidth, 123);
    btnEq = ui::makeButton("EQ", "Equalizer", controlsPanel, QRect(4, 6, 25, 21));
    btnPl = ui::makeButton("Pl", "Playlist", controlsPanel, QRect(4, 28, 25, 21));
    btnVis = ui::makeButton("Vis", "Visualizer", controlsPanel, QRect(4, 52, 25, 21));

    titlePanel = new QWidget(controlsPanel);
    titlePanel->setObjectName("titlePanel");
    titlePanel->setGeometry(32, 3, 201, 73);
    // The title row across the panel; the text starts 20 pixels in.
    lblTitle = new app::TitleStrip(kIdleTitle, titlePanel);
    lblTitle->setGeometry(0, 3, titlePanel->width(), lblTitle->textSize().height());
    lblTitle->setOffset(20);
    lblTime = new app::ClickLabel("00:00:00", titlePanel);
    lblTime->setGeometry(18, 18, 56, 14);
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = lblTime->font();
    bold.setBold(true);
    lblTime->setFont(bold);
    lblTotal = makeLabel("of 00:00:00", titlePanel, QRect(78, 18, 73, 14), true);
    lblInfo = makeLabel("", titlePanel, QRect(6, 34, 97, 13));
    lblChannelInfo = makeLabel("", titlePanel, QRect(106, 34, 92, 13));
    // "Samplerate = 44100Hz" and "Stereo @ 44100Hz" fit these places only narrow.
    lblInfo->setFont(ui::narrowInterfaceFont());
    lblChannelInfo->setFont(ui::narrowInterfaceFont());
    makeLabel("Bal", titlePanel, QRect(8, 52, 18, 13));
    makeLabel("Vol", titlePanel, QRect(106, 52, 18, 13));
    tbBalance =
        makeBar(Qt::Horizontal, -100, 100, 0, " Balance", titlePanel, QRect(26, 48, 76, 20));
    tbVolume = makeBar(Qt::Horizontal, 0, 100, 82, "Volume", titlePanel, QRect(123, 48, 76, 20));

    makeLabel("Tmp.", controlsPanel, QRect(338, 4, 30, 13));
    makeLabel("Pitch", controlsPanel, QRect(372, 4, 30, 13));
    tbTempo = makeBar(Qt::Vertical, -30, 30, 0, "Tempo", controlsPanel, QRect(340, 18, 20, 89));
    tbPitch = makeBar(Qt::Vertical, -30, 30, 0, "Pitch", controlsPanel, QRect(372, 18, 20, 89));
    makeLabel("Samplerate", controlsPanel, QRect(267, 88, 60, 13));
    tbSamplerate = makeBar(Qt::Horizontal, 0, 57330, 44100, "SampleRate", controlsPanel,
                           QRect(248, 101, 89, 20));
    tbSamplerate->setSingleStep(100);

    // The visual: a paint box over a black label.
    auto* visualBack = makeLabel("", controlsPanel, QRect(232, 3, 101, 70));
    visualBack->setStyleSheet("background: black;");
    paintBox = new app::VisualBox(vis::BuiltInVisuals::kWidth, vis::BuiltInVisuals::kHeight,
                                  controlsPanel);
    paintBox->move(232, 3);

    progressBar = new app::SeekBar(controlsPanel);
    progressBar->setGeometry(7, 79, 324, 10);

    // The two repeat buttons, and mute and unmute, lie on top of each other.
    btnRepeatOn = makePictureButton(ui::ButtonImage::RepeatOn, "Repeat", controlsPanel,
                                    QRect(14, 94, 23, 23));
    btnRepeatOff = makePictureButton(ui::ButtonImage::RepeatOff, "Repeat", controlsPanel,
                                     QRect(14, 94, 23, 23));
    btnPrevious = makePictureButton(ui::ButtonImage::Previous, "Previous", controlsPanel,
                                    QRect(52, 94, 33, 23));
    btnPlay =
        makePictureButton(ui::ButtonImage::Play, "Play", controlsPanel, QRect(86, 94, 23, 23));
    btnPause =
        makePictureButton(ui::ButtonImage::Pause, "Pause", controlsPanel, QRect(107, 94, 23, 23));
    btnStop =
        makePictureButton(ui::ButtonImage::Stop, "Stop", controlsPanel, QRect(128, 94, 23, 23));
    btnNext =
        makePictureButton(ui::ButtonImage::Next, "Next", controlsPanel, QRect(152, 94, 33, 23));
    btnOpen =
        makePictureButton(ui::ButtonImage::Eject, "Open", controlsPanel, QRect(190, 94, 23, 23));
    btnMute =
        makePictureButton(ui::ButtonImage::Mute, "Mute", controlsPanel, QRect(222, 94, 23, 23));
    btnUnmute =
        makePictureButton(ui::ButtonImage::Unmute, "Unmute", controlsPanel, QRect(222, 94, 23, 23));
    btnUnmute->hide();

    recordPanel = new QWidget(this);
    recordPanel->setObjectName("recordPanel");
    recordPanel->setGeometry(0, 148, kDesignedWidth, 25);
    btnRec = makePictureButton(ui::ButtonImage::Record, "Record", recordPanel, QRect(8, 2, 21, 21));
    imgStopRecording = makePictureButton(ui::ButtonImage::StopRecording, "Stop Record", recordPanel,
                                         QRect(8, 2, 21, 21));
    btnClearRec = makePictureButton(ui::ButtonImage::Close, "Clear Recording", recordPanel,
                                    QRect(32, 2, 21, 21));
    btnClearRec->setEnabled(false);
    btnPlayRec =
        makePictureButton(ui::ButtonImage::Play, "Play Record", recordPanel, QRect(55, 2, 21, 21));
    btnPlayRec->setEnabled(false);
    cbInputs = new QComboBox(recordPanel);
    cbInputs->setGeometry(88, 2, 105, 19);
    cbInputs->setFocusPolicy(Qt::NoFocus);
    // Input names are often longer than the box: the open list is as wide as
    // its longest name and the box's hint gives the chosen one whole.
    cbInputs->view()->setTextElideMode(Qt::ElideNone);
    connect(cbInputs, &QComboBox::currentTextChanged, cbInputs, &QWidget::setToolTip);
    connect(cbInputs->model(), &QAbstractItemModel::rowsInserted, cbInputs, [box = cbInputs] {
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 8);
    });
    lblDebug = makeLabel("", recordPanel, QRect(200, 6, 198, 13));
    lblDebug->setObjectName("lblDebug");

    connect(btnOptions, &QPushButton::clicked, this, &MainWindow::btnOptionsClick);
    connect(btnMinimize, &QToolButton::clicked, this, &MainWindow::btnMinimizeClick);
    connect(btnExit, &QToolButton::clicked, this, &MainWindow::btnExitClick);
    connect(btnEq, &QPushButton::clicked, this, &MainWindow::btnEqClick);
    connect(btnPl, &QPushButton::clicked, this, &MainWindow::btnPlClick);
    connect(btnVis, &QPushButton::clicked, this, &MainWindow::btnVisClick);
    connect(btnRepeatOn, &QToolButton::clicked, this, &MainWindow::btnRepeatClick);
    connect(btnRepeatOff, &QToolButton::clicked, this, &MainWindow::btnRepeatClick);
    connect(btnRec, &QToolButton::clicked, this, &MainWindow::btnRecClick);
    connect(imgStopRecording, &QToolButton::clicked, this, &MainWindow::btnRecClick);
    connect(btnPlayRec, &QToolButton::clicked, this, &MainWindow::btnPlayRecClick);
    connect(btnClearRec, &QToolButton::clicked, this, &MainWindow::btnClearRecClick);
    connect(cbInputs, &QComboBox::activated, this, &MainWindow::cbInputsChange);
    connect(btnMute, &QToolButton::clicked, this, &MainWindow::btnMuteClick);
    connect(btnUnmute, &QToolButton::clicked, this, &MainWindow::btnUnmuteClick);
    connect(btnPlay, &QToolButton::clicked, this, &MainWindow::btnPlayClick);
    connect(btnPause, &QToolButton::clicked, this, &MainWindow::pauseResume);
    connect(btnStop, &QToolButton::clicked, this, &MainWindow::stopPlayback);
    connect(btnNext, &QToolButton::clicked, this, &MainWindow::playNext);
    connect(btnPrevious, &QToolButton::clicked, this, &MainWindow::playPrevious);
    connect(btnOpen, &QToolButton::clicked, this, &MainWindow::btnOpenClick);
    connect(progressBar, &app::SeekBar::mouseDown, this, &MainWindow::progressMouseDown);
    connect(progressBar, &app::SeekBar::mouseMoved, this, &MainWindow::progressMouseMove);
    connect(progressBar, &app::SeekBar::mouseUp, this, &MainWindow::progressMouseUp);
    connect(lblTime, &app::ClickLabel::clicked, this, &MainWindow::lblTimeClick);
    connect(lblTitle, &app::TitleStrip::clicked, this, &MainWindow::lblTitleClick);
    connect(lblTitle, &app::TitleStrip::textSizeChanged, this, &MainWindow::wakeMotion);
    connect(paintBox, &app::VisualBox::clicked, this, &MainWindow::paintBoxClick);
    PositionTimer.setInterval(400);
    // Precise: the motion ticks take the position over before it is due.
    PositionTimer.setTimerType(Qt::PreciseTimer);
    MotionTimer.setInterval(33);
    connect(&PositionTimer, &QTimer::timeout, this, &MainWindow::PositionTimerTimer);
    connect(&MotionTimer, &QTimer::timeout, this, &MainWindow::MotionTimerTimer);
    connect(tbVolume, &QSlider::valueChanged, this, &MainWindow::tbVolumeChange);
    connect(tbBalance, &QSlider::valueChanged, this, &MainWindow::tbBalanceChange);
    connect(tbTempo, &QSlider::valueChanged, this, &MainWindow::tbTempoChange);
    connect(tbPitch, &QSlider::valueChanged, this, &MainWindow::tbPitchChange);
    connect(tbSamplerate, &QSlider::valueChanged, this, &MainWindow::tbSamplerateChange);
}

ScreenSize MainWindow::screenSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return {screen->geometry().width(), screen->geometry().height()};
}

void MainWindow::FormCreate() {
    // 1. appDir: the executable's folder (or the per-user folder when it is read-only).
    appDir = platform::resolveAppDir(appDirOverride_.empty() ? platform::executableFolder()
                                                             : appDirOverride_);
    // 3-4. This window's settings.
    readConfig(ConfigReader::open(configPath(), screenSize(), &configReadProblem_));
    // 5. No recording is running and nothing plays yet.
    imgStopRecording->hide();
    progressBar->setEnabled(false);
    // 6. The recording save dialog starts in the Recordings folder.
    recordingsFolder = QString::fromStdString((appDir / "Recordings").string());
    // 7.
    showRepeatState();
    // 8. Floating-point exceptions stay masked for the life of the program.
    ::fedisableexcept(FE_ALL_EXCEPT);
    // 11-14. The audio library: version, float probe, output, network settings.
    initAudio();
    if (endAtOnce) return;
    player_.setOutputMissing(outputMissing);
    sendSoundSettings();
    // 17-19. The default recording device and its inputs; without an output
    // there is nothing to play a recording back on, so the recorder is off.
    if (outputMissing) {
        disableRecorder("Initiallization failed");
    } else {
        initRecording();
    }
    // 20. The memory watchdog.
    watchdog_ = new app::MemoryWatchdog(lblDebug, hasCommandSwitch(args_, "hm"), this);
    watchdog_->start();
}

void MainWindow::readConfig(const ConfigReader& config) {
    ui::applyStoredPlace(
        this, config.integer(ConfigKey::GeneralTop), config.integer(ConfigKey::GeneralLeft),
        config.integer(ConfigKey::GeneralWidth), config.integer(ConfigKey::GeneralHeight));
    songBarMoves = config.integer(ConfigKey::GeneralSongBarMoves);
    timeFormat = config.integer(ConfigKey::GeneralTimeFormat);
    spectrumStyle = config.integer(ConfigKey::GeneralSpectrumStyle);
    // A value is clamped by its bar; a change handler runs only when the
    // position differs from the designed one.
    tbBalance->setValue(config.integer(ConfigKey::PlaybackBalance));
    player_.setRepeat(config.boolean(ConfigKey::PlaybackRepeat));
    tbVolume->setValue(config.integer(ConfigKey::PlaybackVolume));
    tbTempo->setValue(config.integer(ConfigKey::PlaybackTempo));
    tbSamplerate->setValue(config.integer(ConfigKey::PlaybackSamplerate));
    tbPitch->setValue(config.integer(ConfigKey::PlaybackPitch));
    outputFreq = std::uint32_t(config.integer(ConfigKey::OptionsFrequency));
}

void MainWindow::writeConfig(ConfigValues& values) const {
    values.setInteger(ConfigKey::GeneralTop, y());
    values.setInteger(ConfigKey::GeneralLeft, x());
    values.setInteger(ConfigKey::GeneralWidth, width());
    values.setInteger(ConfigKey::GeneralHeight, height());
    values.setInteger(ConfigKey::GeneralSongBarMoves, songBarMoves);
    values.setInteger(ConfigKey::GeneralTimeFormat, timeFormat);
    values.setInteger(ConfigKey::GeneralSpectrumStyle, spectrumStyle);
    values.setInteger(ConfigKey::PlaybackBalance, tbBalance->value());
    values.setInteger(ConfigKey::PlaybackVolume, tbVolume->value());
    values.setBool(ConfigKey::PlaybackRepeat, player_.repeat());
    values.setInteger(ConfigKey::PlaybackTempo, tbTempo->value());
    values.setInteger(ConfigKey::PlaybackSamplerate, tbSamplerate->value());
    values.setInteger(ConfigKey::PlaybackPitch, tbPitch->value());
}

void MainWindow::initAudio() {
    if ((audio::Engine::getVersion() >> 16) != 0x0204) {
        ui::showMessage(QMessageBox::Critical, "An incorrect version of BASS.DLL was loaded", this);
        endAtOnce = true;
        return;
    }
    // Floating-point channels: probed before the output exists, so the
    // decoders deliver 16-bit samples (the built-in visuals read them so).
    if (const audio::Handle probe =
            engine_.streamCreate(outputFreq, 2, audio::ChannelFlags::SampleFloat)) {
        engine_.musicFree(probe);
        engine_.streamFree(probe);
        floatFlag = audio::ChannelFlags::SampleFloat;
    }
    if (!engine_.init(-1, outputFreq, 0)) {
        // A stored rate the output refuses (out of range, or one the device
        // cannot take) must not lock the program out at every start: the
        // output is tried at 44100 Hz before giving up, and the rate it
        // refused is not saved again.
        const bool rateOutOfRange = engine_.errorGetCode() == audio::ErrorCode::Freq;
        constexpr std::uint32_t kSafeRate = 44100;
        const std::uint32_t refused = outputFreq;
        if (refused != kSafeRate && engine_.init(-1, kSafeRate, 0)) {
            std::fprintf(stderr, "velmora: the output refused %u Hz, it runs at %u Hz\n", refused,
                         kSafeRate);
            outputFreq = kSafeRate;
            outputRateReplaced_ = true;
        } else {
            if (rateOutOfRange) {
                outputFreq = kSafeRate;
                outputRateReplaced_ = true;
            }
            // No output at all: the program runs on without playback.
            std::fprintf(stderr, "velmora: Initiallization failed\n");
            outputMissing = true;
            ui::showMessage(QMessageBox::Information, "Initiallization failed", this);
        }
    }
    engine_.setConfig(audio::ConfigOption::NetPlaylist, 1);
    engine_.setConfig(audio::ConfigOption::NetPrebuf, 0);
    engine_.setConfigPtr(audio::ConfigOption::NetProxy, nullptr);
}

void MainWindow::disableRecorder(const QString& why) {
    recorderProblem = why;
    btnRec->setToolTip(why);
    cbInputs->setEnabled(false);
    std::fprintf(stderr, "velmora: recorder off: %s\n", why.toLocal8Bit().constData());
}

bool MainWindow::initRecording() {
    if (!engine_.recordInit(-1)) {
        engine_.recordFree();
        // A machine without a microphone (a desktop whose sound server has
        // only monitor sources) still plays music: the recorder is switched
        // off quietly and says why when its button is pressed.
        disableRecorder("Cannot start default recording device!");
        return false;
    }
    recorderProblem.clear();
    btnRec->setToolTip("Record");
    cbInputs->setEnabled(true);
    cbInputs->clear();
    // The last enabled input is chosen; with none enabled nothing is selected.
    int selected = -1;
    for (int input = 0;; ++input) {
        const auto name = engine_.recordGetInputName(input);
        if (!name) break;
        cbInputs->addItem(QString::fromStdString(*name));
        const std::uint32_t flags = engine_.recordGetInput(input, nullptr);
        if (flags != audio::kBadData && !(flags & audio::bits(audio::InputFlags::Off)))
            selected = input;
    }
    cbInputs->setCurrentIndex(selected);
    if (selected >= 0) recordInput = selected;
    engine_.recordSetInput(recordInput, {}, 1.0f);
    installWaveFormatChooser();
    return true;
}

ConfigValues MainWindow::collectConfig() const {
    ConfigValues values;
    writeConfig(values);
    if (instances_.equalizer) instances_.equalizer->writeConfig(values);
    if (instances_.playlist) instances_.playlist->writeConfig(values);
    if (instances_.visualizer) instances_.visualizer->writeConfig(values);
    // A rate the output refused is not saved again; a rate chosen in the
    // options window since then is.
    if (outputRateReplaced_)
        values.setInteger(ConfigKey::OptionsFrequency, std::int32_t(outputFreq));
    if (instances_.options) instances_.options->writeConfig(values);
    return values;
}

bool MainWindow::FormCloseQuery() {
    // No background write runs beside the exit save, nor after it.
    if (autosave_) autosave_->finish();
    // The playlist is saved first, then every window's settings in table order.
    if (instances_.playlist) instances_.playlist->savePlaylistAtExit();
    const ConfigValues values = collectConfig();
    std::string error;
    if (!writeConfigFile(configPath(), values, &error)) {
        ui::showMessage(QMessageBox::Critical, QString::fromStdString(error), this);
        // A settings file that could not be read at start-up is never
        // replaced, so waiting for the user to retry would keep the program
        // from ever ending: it ends with the file as it was.
        return !configReadProblem_.empty();
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A second close request while the first is on its way out saves nothing twice.
    if (closeAccepted_) {
        event->accept();
        return;
    }
    const bool toldToEnd = ui::interactionEnded();
    savedAtClose = FormCloseQuery();
    // Told to end while an error box of the query was open: the box is gone
    // unanswered, so the save is tried once more and a failure goes to
    // standard error.
    if (!savedAtClose && !toldToEnd && ui::interactionEnded()) savedAtClose = FormCloseQuery();
    // A failed save keeps the program running so the user can act, unless it
    // was told to end: then the error has gone to standard error, the old
    // files are intact (every save replaces its file whole) and it ends.
    if (!savedAtClose && !ui::interactionEnded()) {
        if (autosave_) autosave_->resume();
        event->ignore();
        return;
    }
    closeAccepted_ = true;
    event->accept();
    emit closeAccepted();
}

void MainWindow::showRepeatState() {
    btnRepeatOn->setVisible(player_.repeat());
    btnRepeatOff->setVisible(!player_.repeat());
}

void MainWindow::btnRepeatClick() {
    player_.setRepeat(!player_.repeat());
    showRepeatState();
}

namespace {
void toggle(QWidget* w) {
    if (!w) return;
    w->setVisible(!w->isVisible());
    if (w->isVisible()) w->raise();
}
} // namespace

void MainWindow::btnEqClick() {
    toggle(instances_.equalizer);
}
void MainWindow::btnPlClick() {
    toggle(instances_.playlist);
}
void MainWindow::btnVisClick() {
    VisualizerWindow* vis = instances_.visualizer;
    if (!vis) return;
    if (vis->isVisible()) {
        vis->StopPlugin();
        vis->hide();
    } else {
        vis->show();
        vis->raise();
        vis->StartPlugin();
    }
}

void MainWindow::btnOptionsClick() {
    if (!instances_.options) return;
    if (instances_.options->isVisible()) {
        instances_.options->close();
    } else {
        instances_.options->show();
        instances_.options->raise();
    }
}

void MainWindow::btnMinimizeClick() {
    if (instances_.visualizer) instances_.visualizer->StopPlugin();
    showMinimized();
}
void MainWindow::btnExitClick() {
    close();
}
