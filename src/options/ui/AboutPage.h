#pragma once
// The options window's "About" tab: what the program is and how to use it,
// and under the text a strip of bars that dance to what is playing, redrawn
// every 60 ms while the tab can be seen.

#include "options/ui/OptionsPage.h"
#include "vis/AboutBars.h"
#include "vis/Surface.h"

#include <QTimer>
#include <array>

class QPlainTextEdit;

namespace velmora::options {

// The 342 x 36 picture the About bars are drawn into.
class AboutBarsBox : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{342, 36};
    explicit AboutBarsBox(QWidget* parent = nullptr);
    vis::AboutBars& bars() { return bars_; }
    const vis::Surface& picture() const { return picture_; }
    // Draws one frame from 512 FFT magnitudes and repaints.
    void drawFrame(std::span<const float> fft);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    vis::AboutBars bars_;
    vis::Surface picture_;
};

class AboutPage : public OptionsPage {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 60;
    static const char* const kText;

    explicit AboutPage(const OptionsContext& context, QWidget* parent = nullptr);

    void pageShown() override;
    void pageHidden() override;

    QPlainTextEdit* memo() const { return memo_; }
    AboutBarsBox* barsBox() const { return box_; }
    const QTimer& frameTimer() const { return timer_; }
    // One tick of the frame timer: the playing channel's spectrum, drawn.
    void frame();

private:
    player::Player* player_;
    QPlainTextEdit* memo_;
    AboutBarsBox* box_;
    QTimer timer_;
    std::array<float, 512> fft_{};
};

} // namespace velmora::options
