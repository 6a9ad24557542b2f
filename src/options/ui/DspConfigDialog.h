#pragma once
// The Config dialog of a running DSP plug-in, made from its control ports:
// a check box for a toggle, a spin box for an integer, a slider with its
// value for the rest (on a logarithmic scale where the port asks for one).
// Each change reaches the plug-in at once; closing the dialog keeps the
// values in dsp.ini.

#include "options/dsp/DspSession.h"

#include <QDialog>

namespace velmora::options {

class DspConfigDialog : public QDialog {
    Q_OBJECT
public:
    DspConfigDialog(DspSession& session, const QString& title, QWidget* parent = nullptr);

    // The slider steps of a port's range, and back (tests use them too).
    static constexpr int kSteps = 1000;
    static int stepOf(const audio::ladspa::ControlPort& port, float value);
    static float valueOf(const audio::ladspa::ControlPort& port, int step);

protected:
    void done(int result) override;

private:
    DspSession& session_;
};

} // namespace velmora::options
