/*
 * Builds the equalizer's tool window and carries its slider, button and timer events to the
 * effects, the curve and the meters. The controls themselves hold most settings: sliderPositions
 * reads the sliders, and the on/off button's text is its state. Band and gain moves run
 * Trackbar1Change, reverb moves run UpdateREV, and a newly opened channel gets everything through
 * ApplyEffects and SetDSP_Auto. Without a player there is no effects object, and the window still
 * draws its curve and stores its settings.
 */
#include "equalizer/ui/EqualizerWindow.h"

#include "equalizer/EqCurve.h"
#include "equalizer/SliderReadout.h"
#include "player/Player.h"
#include "ui/Controls.h"

#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QPainter>

using namespace velmora;
using equalizer::kBandCount;

namespace {

// The window's controls are placed in window coordinates; the body starts
// under the title panel.
constexpr int kTop = ui::TitlePanel::kHeight;
constexpr int kCurveWidth = 232, kCurveHeight = 32;

const char* const kBandHints[kBandCount] = {"31Hz",   "62Hz",   "125Hz",  "250Hz",  "500Hz",
                                            "1000Hz", "2000Hz", "4000Hz", "8000Hz", "16000Hz"};
const char* const kBandLabels[kBandCount] = {"31", "62", "125", "250", "500",
                                             "1k", "2k", "4k",  "8k",  "16k"};
const ConfigKey kBandKeys[kBandCount] = {
    ConfigKey::EqBar1, ConfigKey::EqBar2, ConfigKey::EqBar3, ConfigKey::EqBar4, ConfigKey::EqBar5,
    ConfigKey::EqBar6, ConfigKey::EqBar7, ConfigKey::EqBar8, ConfigKey::EqBar9, ConfigKey::EqBar10};

// The curve's strip: shows the window's raster surface as it is.
class CurveStrip : public QWidget {
public:
    CurveStrip(const vis::Surface& surface, QWidget* parent) : QWidget(parent), surface_(surface) {
        // paintEvent covers the whole strip, which is as large as the surface, so Qt need not
        // clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The image wraps the surface's own pixels without a copy, so it must not outlive this
        // call. The row length is passed because it belongs to the surface, not to QImage.
        const QImage image(reinterpret_cast<const uchar*>(surface_.data()), surface_.width(),
                           surface_.height(), int(surface_.bytesPerLine()), QImage::Format_RGB32);
        QPainter(this).drawImage(0, 0, image);
    }

private:
    // Refers to the window's curveSurface_, so after a redraw there the strip needs only an
    // update().
    const vis::Surface& surface_;
};

QSlider* makeSlider(int min, int max, int position, const QString& hint, QWidget* parent,
                    QRect place, bool ticks) {
    auto* s = new QSlider(Qt::Vertical, parent);
    s->setRange(min, max);
    s->setValue(position);
    s->setInvertedAppearance(true); // the minimum at the top
    s->setToolTip(hint);
    s->setGeometry(place.translated(0, -kTop));
    s->setFocusPolicy(Qt::NoFocus);
    if (ticks) {
        s->setTickPosition(QSlider::TicksBothSides);
        s->setTickInterval(2);
    }
    return s;
}

QLabel* makeLabel(const QString& text, QWidget* parent, QRect place) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(place.translated(0, -kTop));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return l;
}

QProgressBar* makeMeter(const QString& hint, QWidget* parent, QRect place) {
    auto* m = new QProgressBar(parent);
    m->setOrientation(Qt::Vertical);
    m->setRange(0, equalizer::LevelHold::kMeterMaximum);
    m->setValue(0);
    m->setTextVisible(false);
    m->setToolTip(hint);
    m->setGeometry(place.translated(0, -kTop));
    return m;
}

} // namespace

EqualizerWindow::EqualizerWindow(const ConfigReader& config, player::Player* player,
                                 QWidget* parent)
    : ToolWindow("Equalizer", QSize(392, 166), true, parent), player_(player),
      curveSurface_(kCurveWidth, kCurveHeight),
      indicator_(config.colour(ConfigKey::EqIndicatorColor)) {
    setObjectName("Eq");
    if (player_) effects_ = std::make_unique<equalizer::EqualizerEffects>(player_->engine());
    buildControls();

    // The stored values go in before the connections below, so loading them runs no handler; the
    // two calls near the end bring the curve and the reverb label up to date once. QSlider limits
    // a stored value outside its range to the nearest end.
    for (int i = 0; i < kBandCount; ++i)
        bandSliders[std::size_t(i)]->setValue(config.integer(kBandKeys[i]));
    GainTrack->setValue(config.integer(ConfigKey::EqGain));
    Trackbar11->setValue(config.integer(ConfigKey::EqBar11));
    // Later code compares this text with "On", so any other stored text counts as off, and the
    // next click turns it to "On".
    EqOnOffbut->setText(QString::fromStdString(config.text(ConfigKey::EqGenOnOff)));
    autoGain_ = config.boolean(ConfigKey::EqGenAutoGain);
    colourMeters();

    // The ten band sliders share one handler with the gain slider; it reads all positions afresh,
    // so it need not know which one moved.
    for (QSlider* s : bandSliders)
        connect(s, &QSlider::valueChanged, this, [this] { Trackbar1Change(); });
    connect(GainTrack, &QSlider::valueChanged, this, [this] { Trackbar1Change(); });
    connect(Trackbar11, &QSlider::valueChanged, this, [this](int p) { UpdateREV(p); });
    connect(EqOnOffbut, &QPushButton::clicked, this, [this] { EqOnOffbutClick(); });
    connect(btnAuto, &QPushButton::clicked, this, [this] { btnAutoClick(); });
    connect(btnPreset, &QPushButton::clicked, this, [this] {
        if (presetWindow_) presetWindow_->setVisible(!presetWindow_->isVisible());
    });
    LevelTimer.setInterval(equalizer::LevelHold::kTickMs);
    connect(&LevelTimer, &QTimer::timeout, this, [this] { LevelTimerTimer(); });
    // Each new channel gets the effects before it starts, so they are heard
    // from its first sample.
    if (player_)
        connect(player_, &player::Player::channelOpened, this, [this] {
            ApplyEffects();
            SetDSP_Auto();
        });

    Trackbar1Change(); // no channel yet: the curve only
    UpdateREV(Trackbar11->value());
    readPlace(config, {ConfigKey::EqGenVisible, ConfigKey::EqGenTop, ConfigKey::EqGenLeft,
                       ConfigKey::EqGenWidth, ConfigKey::EqGenHeight});
}

EqualizerWindow::~EqualizerWindow() = default;

// Must run before anything that reads or sets a control, since the pointers to the controls are
// filled in here.
void EqualizerWindow::buildControls() {
    QWidget* title = titlePanel();
    btnPreset = ui::makeButton("Preset", "Presets", title, QRect(8, 5, 44, 16));
    btnAuto = ui::makeButton("Auto", "Auto-Gain", title, QRect(54, 5, 36, 16));
    titlePanel()->captionLabel()->move(96, 5);

    QWidget* b = body();
    for (int i = 0; i < kBandCount; ++i) {
        // The bands stand 24 pixels apart, from x = 6 for the first to x = 222 for the tenth.
        const int x = 6 + 24 * i;
        QSlider* s = makeSlider(equalizer::kBandMin, equalizer::kBandMax, 0, kBandHints[i], b,
                                QRect(x, 27, 18, 88), true);
        s->setObjectName(QString("Trackbar%1").arg(i + 1));
        // Without tracking, Qt sends mouse moves only while a button is held; the event filter
        // needs them while the mouse just hovers.
        s->setMouseTracking(true);
        s->installEventFilter(this);
        bandSliders[std::size_t(i)] = s;
        makeLabel(kBandLabels[i], b, QRect(x - 3, 115, 24, 14));
    }
    GainTrack = makeSlider(equalizer::kGainMin, equalizer::kGainMax, 0, "Gain", b,
                           QRect(256, 27, 20, 135), true);
    GainTrack->setObjectName("GainTrack");
    GainTrack->setMouseTracking(true);
    GainTrack->installEventFilter(this);

    meterLeft = makeMeter("Left Level", b, QRect(296, 29, 17, 117));
    meterRight = makeMeter("Right Level", b, QRect(320, 29, 17, 117));
    makeLabel("L", b, QRect(296, 147, 17, 14));
    makeLabel("R", b, QRect(320, 147, 17, 14));

    // makeSlider, makeLabel and makeMeter take kTop off themselves; for this button it is done in
    // the rectangle.
    EqOnOffbut = ui::makeButton("On", "Turn EQ On/Off", b, QRect(356, 29 - kTop, 29, 16));
    EqOnOffbut->setObjectName("EqOnOffbut");
    // This slider gets no event filter, so hovering over it gives no readout and does not snap its
    // thumb.
    Trackbar11 = makeSlider(equalizer::kReverbMin, equalizer::kReverbMax, equalizer::kReverbMax,
                            "Reverb", b, QRect(360, 43, 18, 103), false);
    Trackbar11->setObjectName("Trackbar11");
    makeLabel("Rev", b, QRect(348, 147, 24, 14));
    lblRevValue = makeLabel("0", b, QRect(372, 147, 18, 14));
    lblRevValue->setObjectName("lblRevValue");

    // The curve in a lowered frame around its 232 x 32 strip.
    auto* frame = new QFrame(b);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(2);
    // The frame's line takes 2 pixels on each side, hence the 4 added to both sizes and the
    // strip's start at (2, 2).
    frame->setGeometry(QRect(6, 129, kCurveWidth + 4, kCurveHeight + 4).translated(0, -kTop));
    curveStrip = new CurveStrip(curveSurface_, frame);
    curveStrip->setObjectName("curveStrip");
    curveStrip->setGeometry(2, 2, kCurveWidth, kCurveHeight);
}

// Gives 0 when there is no player or the player uses its fallback; the callers pass that 0 on like
// any other handle.
audio::Handle EqualizerWindow::channel() const {
    return player_ && !player_->usingFallback() ? player_->channel() : 0;
}

equalizer::SliderPositions EqualizerWindow::sliderPositions() const {
    equalizer::SliderPositions p;
    for (int i = 0; i < kBandCount; ++i)
        p.bands[std::size_t(i)] = bandSliders[std::size_t(i)]->value();
    p.gain = GainTrack->value();
    p.reverb = Trackbar11->value();
    return p;
}

// The surface is redrawn at once, but update() only schedules the strip's painting, so several
// slider changes in a row can share one paint.
void EqualizerWindow::drawCurve() {
    equalizer::drawEqCurve(curveSurface_, sliderPositions(), indicator_);
    curveStrip->update();
}

void EqualizerWindow::colourMeters() {
    // QColor::name gives the "#rrggbb" form that a style sheet takes: cyan becomes "#00ffff".
    const QString colour =
        QColor(redOf(indicator_), greenOf(indicator_), blueOf(indicator_)).name();
    const QString sheet = "QProgressBar { background: black; border: 1px solid #505050; }"
                          "QProgressBar::chunk { background: " +
                          colour + "; }";
    meterLeft->setStyleSheet(sheet);
    meterRight->setStyleSheet(sheet);
}

void EqualizerWindow::setIndicatorColour(ColourValue colour) {
    indicator_ = colour;
    colourMeters();
    drawCurve();
}

void EqualizerWindow::ApplyEffects() {
    drawCurve();
    if (effects_) effects_->apply(channel(), EqOnOffbut->text() == "On", sliderPositions());
    // Repeats the reverb write that apply has just made and refreshes the label. When the set was
    // removed instead, the held handle no longer exists and only the label changes.
    UpdateREV(Trackbar11->value());
}

void EqualizerWindow::SetDSP_Auto() {
    if (effects_) effects_->setAutoGain(channel(), autoGain_);
}

void EqualizerWindow::Trackbar1Change() {
    // Drawn before the effects are asked for, so the curve follows the sliders even with no player
    // or channel.
    drawCurve();
    if (effects_) effects_->writeBands(channel(), sliderPositions());
}

void EqualizerWindow::UpdateREV(int position) {
    if (effects_) effects_->writeReverb(position);
    // The label shows the amount of reverb, which runs against the position: position 20 shows 0,
    // position 5 shows 15.
    lblRevValue->setText(QString::number(equalizer::kReverbMax - position));
}

void EqualizerWindow::EqOnOffbutClick() {
    // The text has to change first, because ApplyEffects reads it to decide whether the set goes
    // on or comes off.
    EqOnOffbut->setText(EqOnOffbut->text() == "On" ? "Off" : "On");
    ApplyEffects();
}

void EqualizerWindow::btnAutoClick() {
    autoGain_ = !autoGain_;
    SetDSP_Auto();
}

void EqualizerWindow::setLevelTimer(bool on) {
    // The wish is kept even while the window is hidden, so that showEvent can start the timer
    // later.
    levelsWanted_ = on;
    if (on && isVisible())
        LevelTimer.start();
    else
        LevelTimer.stop();
}

void EqualizerWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    if (levelsWanted_) LevelTimer.start();
}

void EqualizerWindow::hideEvent(QHideEvent* event) {
    ToolWindow::hideEvent(event);
    // levelsWanted_ stays as it was, so the meters resume when the window is shown again.
    LevelTimer.stop();
}

void EqualizerWindow::resetLevelMeters() {
    // The held levels are cleared together with the bars; otherwise the next tick would bring the
    // old peak back, less one decay step.
    hold_.reset();
    meterLeft->setValue(0);
    meterRight->setValue(0);
}

void EqualizerWindow::LevelTimerTimer() {
    // Without a player the engine's failure value stands in, which update counts as silence, so
    // the meters fall to 0.
    const std::uint32_t level =
        player_ ? player_->engine().channelGetLevel(channel()) : audio::kBadData;
    hold_.update(level);
    // QProgressBar ignores a value outside its range. A held level can reach 65535, so it is
    // capped first; otherwise the bar would stay at its previous value on a loud peak.
    meterLeft->setValue(equalizer::LevelHold::meterValue(hold_.left()));
    meterRight->setValue(equalizer::LevelHold::meterValue(hold_.right()));
}

bool EqualizerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (auto* s = qobject_cast<QSlider*>(watched)) {
            // The text is made before the snap below: a thumb at 1 reads as -1 on this move, goes
            // to 0, and reads as 0 on the next.
            emit readout(QString::fromStdString(
                equalizer::sliderReadout(s->toolTip().toStdString(), s->value())));
            // QSlider reports only a real change, so hovering over a thumb that stays put does not
            // redraw the curve or write to the effects.
            s->setValue(equalizer::caughtPosition(s->value())); // runs Trackbar1Change
        }
    }
    // Mouse moves go on to the base class like other events instead of being consumed here,
    // because a slider needs them while it is dragged.
    return ToolWindow::eventFilter(watched, event);
}

void EqualizerWindow::writeConfig(ConfigValues& values) const {
    writePlace(values);
    // Stored as the button's text, the form in which the constructor reads it back.
    values.setText(ConfigKey::EqGenOnOff, EqOnOffbut->text().toStdString());
    values.setBool(ConfigKey::EqGenAutoGain, autoGain_);
    for (int i = 0; i < kBandCount; ++i)
        values.setInteger(kBandKeys[i], bandSliders[std::size_t(i)]->value());
    values.setInteger(ConfigKey::EqBar11, Trackbar11->value());
    values.setColour(ConfigKey::EqIndicatorColor, indicator_);
}
