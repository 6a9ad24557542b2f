#pragma once
// The options window: borderless, client 345 x 247, title "    Options" with
// a "&Close" button that hides it; centred on the screen at its first show.
// It holds the eight tabs, each a page of its own that reads its settings
// while the window is created and hands them back at exit.

#include "options/ui/OptionsPage.h"
#include "ui/ToolWindow.h"

#include <array>

class QTabWidget;

namespace velmora::options {
class AboutPage;
class ColorOptionsPage;
class DspPluginsPage;
class ExtensionsPage;
class MiscellaneousPage;
class RadioPage;
class RipperPage;
class VisualizerPage;
} // namespace velmora::options

class OptionsWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{345, 247};
    static constexpr int kAboutTab = 7;

    explicit OptionsWindow(const velmora::options::OptionsContext& context,
                           QWidget* parent = nullptr);
    void writeConfig(velmora::ConfigValues& values) const;

    QTabWidget* tabs() const { return tabs_; }
    velmora::options::RipperPage* ripperPage() const { return ripper_; }
    velmora::options::ColorOptionsPage* colorOptionsPage() const { return colors_; }
    velmora::options::ExtensionsPage* extensionsPage() const { return extensions_; }
    velmora::options::DspPluginsPage* dspPluginsPage() const { return dsp_; }
    velmora::options::VisualizerPage* visualizerPage() const { return visualizer_; }
    velmora::options::MiscellaneousPage* miscellaneousPage() const { return misc_; }
    velmora::options::RadioPage* radioPage() const { return radio_; }
    velmora::options::AboutPage* aboutPage() const { return about_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    velmora::options::OptionsPage* currentPage() const;
    void currentTabChanged(int index);

    QTabWidget* tabs_;
    velmora::options::RipperPage* ripper_;
    velmora::options::ColorOptionsPage* colors_;
    velmora::options::ExtensionsPage* extensions_;
    velmora::options::DspPluginsPage* dsp_;
    velmora::options::VisualizerPage* visualizer_;
    velmora::options::MiscellaneousPage* misc_;
    velmora::options::RadioPage* radio_;
    velmora::options::AboutPage* about_;
    std::array<velmora::options::OptionsPage*, 8> pages_{};
    velmora::options::OptionsPage* shownPage_ = nullptr;
    bool shownBefore_ = false;
};
