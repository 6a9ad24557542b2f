// The Color Options tab inside the whole program: the equalizer's indicator
// colour reaches the equalizer window at once, every colour reaches
// config.ini at exit, and a skin changed while the windows are open looks
// as it does when the program starts in it.

#include "app/AppInstances.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "common/ProfileFile.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "equalizer/ui/PresetWindow.h"
#include "options/ui/ColorOptionsPage.h"
#include "options/ui/OptionsWindow.h"
#include "options/ui/SkinManager.h"
#include "playlist/ui/PlaylistWindow.h"
#include "support/TempDir.h"
#include "tags/editor/TagEditorWindow.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

namespace {

// The program started from a folder with this config.ini and the shipped
// light skin installed; `change` runs once every window is shown. Returns a
// picture of each window.
std::vector<QImage> windowPictures(const std::string& config,
                                   const std::function<void(options::SkinManager&)>& change) {
    test::TempDir folder("velmora-live-skin");
    std::filesystem::create_directories(folder.path() / "Skins");
    std::filesystem::copy(std::filesystem::path(VELMORA_SOURCE_DIR) / "resources/skins/Light",
                          folder.path() / "Skins/Light", std::filesystem::copy_options::recursive);
    // The title stands still, so nothing moves between two pictures.
    std::ofstream(folder.path() / "config.ini") << "[General]\nSongBar Moves=1\n" << config;
    app::ProgramWindows windows({}, folder.path());
    if (!windows.created()) return {};
    const app::AppInstances& all = windows.instances();
    const std::vector<QWidget*> shown = {&windows.mainWindow(), all.playlist,  all.equalizer,
                                         all.options,           all.tagEditor, all.presetWindow};
    for (QWidget* w : shown)
        w->show();
    QCoreApplication::processEvents();
    if (change) change(all.options->colorOptionsPage()->skinManager());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The still title moves to where the new font puts it, then the motion
    // timer sleeps: wait for that (its 33 ms ticks end the wait).
    QElapsedTimer waited;
    waited.start();
    while (windows.mainWindow().MotionTimer.isActive() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::vector<QImage> pictures;
    for (QWidget* w : shown)
        pictures.push_back(w->grab().toImage().convertToFormat(QImage::Format_RGB32));
    return pictures;
}

} // namespace

TEST(ProgramColours, ASkinChangedWhileTheWindowsAreOpenLooksAsAStartInIt) {
    ui::setMessagePresenter([](QMessageBox::Icon, const QString&) {});
    struct Case {
        const char* what;
        const char* before; // the look the program starts in
        std::function<void(options::SkinManager&)> change;
        const char* after; // the changed look, chosen before a start
    };
    const std::vector<Case> cases = {
        {"built-in to light", "",
         [](options::SkinManager& s) { EXPECT_TRUE(s.setSkinName("Light")); },
         "[Options]\nLoadSkins=Light\n"},
        {"light with its hue and saturation moved", "[Options]\nLoadSkins=Light\n",
         [](options::SkinManager& s) {
             s.setHue(120);
             s.setSaturation(60);
         },
         "[Options]\nLoadSkins=Light\nHue=120\nSaturation=60\n"},
        {"light back to built-in", "[Options]\nLoadSkins=Light\n",
         [](options::SkinManager& s) { EXPECT_TRUE(s.setSkinName("WMP11 (internal)")); }, ""},
    };
    for (const Case& c : cases) {
        const std::vector<QImage> live = windowPictures(c.before, c.change);
        const std::vector<QImage> started = windowPictures(c.after, {});
        ASSERT_FALSE(live.empty()) << c.what;
        ASSERT_EQ(live.size(), started.size()) << c.what;
        for (std::size_t i = 0; i < live.size(); ++i)
            EXPECT_TRUE(live[i] == started[i]) << c.what << ", window " << i;
    }
    ui::setMessagePresenter({});
}

TEST(ProgramColours, AStoredSkinPastTheLimitsStartsInTheBuiltInSkinAndSaysSoOnce) {
    test::TempDir folder("velmora-refused-skin");
    std::string sheet = "QWidget { background: #ff0000; }\n";
    sheet.resize(2 * 1024 * 1024, ' ');
    std::filesystem::create_directories(folder.path() / "Skins/Huge");
    std::ofstream(folder.path() / "Skins/Huge/skin.qss") << sheet;
    std::ofstream(folder.path() / "config.ini") << "[Options]\nLoadSkins=Huge\n";
    QStringList shown;
    ui::setMessagePresenter([&](QMessageBox::Icon, const QString& text) { shown << text; });
    {
        app::ProgramWindows windows({}, folder.path());
        ASSERT_TRUE(windows.created());
        options::ColorOptionsPage* page = windows.instances().options->colorOptionsPage();
        EXPECT_EQ(page->skinManager().skinName(), "WMP11 (internal)");
        EXPECT_FALSE(qApp->styleSheet().contains("#ff0000"));
        // The start-up message comes once the event loop runs.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(shown.size(), 1) << shown.join("\n").toStdString();
        EXPECT_TRUE(shown[0].contains("The skin \"Huge\" cannot be used: its style sheet "
                                      "skin.qss is 2 MiB, more than the 1 MiB"))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains("The built-in skin is used instead."));
        ASSERT_TRUE(windows.mainWindow().FormCloseQuery());
    }
    ui::setMessagePresenter({});
    EXPECT_EQ(shown.size(), 1);
}
