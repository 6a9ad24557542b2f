/*
 * Turns the input control ports of a plug-in session into a form. On/off and integer ports map
 * directly to a check box or a spin box; the rest use a slider of kSteps steps, with stepOf and
 * valueOf converting between step and port value. Both take their bounds from low and high, so the
 * two directions agree. Each editor gets its value before it is connected, so filling the form
 * sends nothing to the plug-in.
 */
#include "options/ui/DspConfigDialog.h"

#include "options/ui/SettingsDialogFrame.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora::options {
namespace {

using audio::ladspa::ControlPort;

// Without a lower bound the range starts at 0, or at the default if that is negative: -6 gives -6,
// 0.5 gives 0.
float low(const ControlPort& p) {
    return p.minimum.value_or(std::min(0.0f, p.defaultValue));
}
float high(const ControlPort& p) {
    const float lo = low(p);
    // Without an upper bound (an amplifier's gain) the slider reaches ten
    // times the default.
    float hi = p.maximum.value_or(std::max({1.0f, std::fabs(p.defaultValue) * 10.0f, lo + 1.0f}));
    // Keeps a span to divide by in stepOf: bounds 5 and 5 become 5 to 6.
    return hi > lo ? hi : lo + 1.0f;
}
// A range that starts at 0 or below has no usable logarithm and falls back to a linear scale.
bool logScale(const ControlPort& p) {
    return p.logarithmic && low(p) > 0;
}

QString valueText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", double(value));
    return QString::fromLatin1(text);
}

} // namespace

// On a linear range of 0 to 10, 2.5 gives step 250. On a logarithmic one of 20 to 20000, 200 lies
// a third of the way and gives 333, which valueOf turns into about 199.5, so a round trip is not
// exact.
int DspConfigDialog::stepOf(const ControlPort& port, float value) {
    const float lo = low(port), hi = high(port);
    value = std::clamp(value, lo, hi);
    const double t = logScale(port) ? std::log(value / lo) / std::log(hi / lo)
                                    : double(value - lo) / double(hi - lo);
    return int(std::lround(t * kSteps));
}

float DspConfigDialog::valueOf(const ControlPort& port, int step) {
    const float lo = low(port), hi = high(port);
    const double t = double(std::clamp(step, 0, kSteps)) / kSteps;
    return logScale(port) ? float(lo * std::pow(hi / lo, t)) : float(lo + t * (hi - lo));
}

DspConfigDialog::DspConfigDialog(DspSession& session, const QString& title, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName("dspConfig");
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);
    auto* inner = new QWidget;
    auto* form = new QFormLayout(inner);
    int inputs = 0;
    for (const ControlPort& port : session_.controls()) {
        if (port.output) continue; // a meter of the plug-in, not a setting
        ++inputs;
        const QString name = QString::fromStdString(port.name);
        const unsigned long index = port.port;
        if (port.toggled) {
            auto* box = new QCheckBox;
            box->setObjectName(QString("port%1").arg(index));
            box->setChecked(port.value > 0);
            connect(box, &QCheckBox::toggled, this,
                    [this, index](bool on) { session_.setControl(index, on ? 1.0f : 0.0f); });
            form->addRow(name, box);
        } else if (port.integer) {
            auto* spin = new QSpinBox;
            spin->setObjectName(QString("port%1").arg(index));
            // Rounds inwards to whole numbers within the bounds: 0.5 to 3.7 gives 1 to 3.
            spin->setRange(int(std::ceil(low(port))), int(std::floor(high(port))));
            spin->setValue(int(std::lround(port.value)));
            connect(spin, &QSpinBox::valueChanged, this,
                    [this, index](int v) { session_.setControl(index, float(v)); });
            form->addRow(name, spin);
        } else {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setObjectName(QString("port%1").arg(index));
            slider->setRange(0, kSteps);
            slider->setMinimumWidth(140);
            auto* shown = new QLabel(valueText(port.value));
            shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance("-0.000e+00"));
            slider->setValue(stepOf(port, port.value));
            // port is copied into the handler, which runs long after the loop and still needs the
            // bounds for valueOf.
            connect(slider, &QSlider::valueChanged, this, [this, port, shown](int step) {
                const float v = valueOf(port, step);
                session_.setControl(port.port, v);
                shown->setText(valueText(v));
            });
            h->addWidget(slider, 1);
            h->addWidget(shown);
            form->addRow(name, row);
        }
    }
    if (inputs == 0) form->addRow(new QLabel("This plug-in has no settings."));
    frameSettingsForm(*this, *outer, inner, 320);
}

// Runs for accept, reject and closing the window. A failed save is reported but does not hold the
// dialog open.
void DspConfigDialog::done(int result) {
    std::string error;
    if (!session_.saveSettings(&error))
        ui::showMessage(QMessageBox::Warning,
                        "The plug-in settings could not be kept: " + QString::fromStdString(error),
                        this);
    QDialog::done(result);
}

} // namespace velmora::options
