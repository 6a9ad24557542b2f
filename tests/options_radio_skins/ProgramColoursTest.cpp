// The Color Options tab inside the whole program: the equalizer's indicator
// colour reaches the equalizer window at once, and every colour reaches
// config.ini at exit.

#include "app/AppInstances.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "common/ProfileFile.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "options/ui/ColorOptionsPage.h"
#include "options/ui/OptionsWindow.h"
#include "support/TempDir.h"
#include "ui/Messages.h"

#include <QMessageBox>
#include <gtest/gtest.h>

using namespace velmora;

TEST(ProgramColours, TheIndicatorSwatchReachesTheEqualizerAtOnceAndConfigAtExit) {
    test::TempDir folder("velmora-program-colours");
    ui::setMessagePresenter([](QMessageBox::Icon, const QString&) {});
    {
        app::ProgramWindows windows({}, folder.path());
        ASSERT_TRUE(windows.created());
        options::ColorOptionsPage* page = windows.instances().options->colorOptionsPage();
        EXPECT_EQ(windows.instances().equalizer->indicatorColour(), 0xFFFF00u);
        page->setColourChooser(
            [](const QColor&) -> std::optional<QColor> { return QColor(0x10, 0x20, 0x30); });
        page->swatchClick(5);
        EXPECT_EQ(windows.instances().equalizer->indicatorColour(), rgb(0x10, 0x20, 0x30));
        page->swatchClick(1);
        ASSERT_TRUE(windows.mainWindow().FormCloseQuery());
    }
    ui::setMessagePresenter({});
    const ProfileFile saved = ProfileFile::load(folder.path() / "config.ini");
    EXPECT_EQ(saved.readInteger("EQ", "EqIndicatorColor", 0), std::int32_t(rgb(0x10, 0x20, 0x30)));
    EXPECT_EQ(saved.readInteger("Options", "SpectrumBarsColor", 0),
              std::int32_t(rgb(0x10, 0x20, 0x30)));
}
