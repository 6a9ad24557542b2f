/*
 * Creates the eight option pages, puts them in a tab widget and tells them when they come into
 * view or leave it. Tab changes and show events both go through currentTabChanged, which compares
 * the page now visible with shownPage_ and notifies only on a difference. Hiding the window clears
 * shownPage_, so the next show notifies the current page again.
 */
#include "options/ui/OptionsWindow.h"

#include "options/ui/AboutPage.h"
#include "options/ui/ColorOptionsPage.h"
#include "options/ui/DspPluginsPage.h"
#include "options/ui/ExtensionsPage.h"
#include "options/ui/MiscellaneousPage.h"
#include "options/ui/RadioPage.h"
#include "options/ui/RipperPage.h"
#include "options/ui/VisualizerPage.h"

#include <QFontMetrics>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora;
using namespace velmora::options;

OptionsWindow::OptionsWindow(const OptionsContext& context, QWidget* parent)
    : ToolWindow("    Options", kClientSize, true, parent), tabs_(new QTabWidget(body())) {
    setObjectName("Form2");
    if (QToolButton* close = titlePanel()->hideButton()) {
        close->setText("&Close");
        close->setToolTip("Hide");
        close->setFixedWidth(close->fontMetrics().horizontalAdvance("Close") + 12);
    }
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tabs_);
    tabs_->setObjectName("PageControl1");
    tabs_->setUsesScrollButtons(true);

    // Created in tab order: a later page may rely on what an earlier one set
    // up while it read its settings.
    ripper_ = new RipperPage(context);
    colors_ = new ColorOptionsPage(context);
    extensions_ = new ExtensionsPage(context);
    dsp_ = new DspPluginsPage(context);
    visualizer_ = new VisualizerPage(context);
    misc_ = new MiscellaneousPage(context);
    radio_ = new RadioPage(context);
    about_ = new AboutPage(context);
    // The order here must match the captions below, and kAboutTab must stay the index of the About
    // page, now 7.
    pages_ = {ripper_, colors_, extensions_, dsp_, visualizer_, misc_, radio_, about_};
    const char* captions[] = {"Music Ripper", "Color Options", "Extensions", "Dsp Plugins",
                              "Visualizer",   "Miscellaneous", "Radio",      "About"};
    for (std::size_t i = 0; i < pages_.size(); ++i)
        tabs_->addTab(pages_[i], captions[i]);
    // Selected before the signal is connected; the first pageShown comes from showEvent.
    tabs_->setCurrentIndex(kAboutTab);
    connect(tabs_, &QTabWidget::currentChanged, this, &OptionsWindow::currentTabChanged);
}

OptionsPage* OptionsWindow::currentPage() const {
    const int index = tabs_->currentIndex();
    return index >= 0 && index < int(pages_.size()) ? pages_[std::size_t(index)] : nullptr;
}

// Only the page the user can see runs its timers.
void OptionsWindow::currentTabChanged(int) {
    // While the window is hidden no page counts as shown, so changing tabs then starts nothing.
    OptionsPage* now = isVisible() ? currentPage() : nullptr;
    if (now == shownPage_) return;
    if (shownPage_) shownPage_->pageHidden();
    shownPage_ = now;
    if (shownPage_) shownPage_->pageShown();
}

void OptionsWindow::showEvent(QShowEvent* event) {
    // Centred once only, so a window the user has moved reopens where it was left.
    if (!shownBefore_) {
        shownBefore_ = true;
        if (QScreen* screen = this->screen()) {
            const QRect area = screen->geometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    ToolWindow::showEvent(event);
    // Showing the window does not change the tab, so the current page has to be notified from
    // here.
    currentTabChanged(tabs_->currentIndex());
}

void OptionsWindow::hideEvent(QHideEvent* event) {
    ToolWindow::hideEvent(event);
    if (shownPage_) shownPage_->pageHidden();
    shownPage_ = nullptr;
}

// Asks every page, including those never shown, since pages read their settings when created.
void OptionsWindow::writeConfig(ConfigValues& values) const {
    for (OptionsPage* page : pages_)
        page->writeConfig(values);
}
