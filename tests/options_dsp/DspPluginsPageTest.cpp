// The "Dsp Plugins" tab over a Plugins folder of real Debian LADSPA
// libraries (amp.so twice, cmt.so, a text file named .so): the list, the
// count, what each entry shows, the stored selection started at creation,
// the plug-in handed to the player, and the Config dialog's values kept
// between runs.

#include "options/ui/DspPluginsPage.h"
#include "options/ui/DspConfigDialog.h"
#include "player/Player.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace velmora;
using namespace velmora::options;
namespace fs = std::filesystem;

namespace {

class DspPage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/lib/ladspa/amp.so") || !fs::exists("/usr/lib/ladspa/cmt.so"))
            GTEST_SKIP() << "ladspa-sdk and cmt";
        const fs::path plugins = dir / "Plugins";
        fs::create_directories(plugins / "one");
        fs::create_directories(plugins / "two");
        fs::copy_file("/usr/lib/ladspa/cmt.so", plugins / "cmt.so");
        std::ofstream(plugins / "bad.so") << "not a library\n";
        fs::copy_file("/usr/lib/ladspa/amp.so", plugins / "one" / "amp.so");
        fs::copy_file("/usr/lib/ladspa/amp.so", plugins / "two" / "amp.so");
        // Only the program's folder: the system's folders are left out.
        fs::create_directory(dir / "empty");
        setenv("LADSPA_PATH", (dir / "empty").c_str(), 1);
        ASSERT_TRUE(engine.init(0, 44100));
    }
    void TearDown() override {
        unsetenv("LADSPA_PATH");
        player.release();
        engine.free();
    }
    std::unique_ptr<DspPluginsPage> page(int selection = 0) {
        const ConfigReader config(
            ProfileFile::parse("[Options]\nDspSelection=" + std::to_string(selection) + "\n"),
            ScreenSize{1280, 1024});
        return std::make_unique<DspPluginsPage>(
            OptionsContext{config, &player, nullptr, dir.path()});
    }
    int row(const DspPluginsPage& p, const fs::path& path) {
        const auto& paths = p.dspPaths();
        return int(std::find(paths.begin(), paths.end(), path) - paths.begin());
    }
    void click(DspPluginsPage& p, int index) {
        p.dspList()->setCurrentRow(index);
        emit p.dspList()->itemClicked(p.dspList()->item(index));
    }

    test::TempDir dir;
    audio::Engine engine;
    player::Player player{engine, "fakesink sync=true"};
};

TEST_F(DspPage, ListsNoneAndEveryFileAndShowsWhatEachEntryRuns) {
    auto p = page();
    QListWidget* list = p->dspList();
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(0)->text(), "none");
    EXPECT_EQ(list->item(3)->text(), "amp.so");
    EXPECT_EQ(list->item(4)->text(), "amp.so");
    EXPECT_EQ(p->dspPaths()[3], dir / "Plugins" / "one" / "amp.so");
    EXPECT_EQ(p->dspPaths()[4], dir / "Plugins" / "two" / "amp.so");
    // At start "none" runs and the count keeps its first caption.
    EXPECT_EQ(p->countLabel()->text(), "AvailableDSP Plugins: 0");
    EXPECT_EQ(p->nameEdit()->text(), "No Plugin");
    EXPECT_EQ(p->versionEdit()->text(), "0");
    EXPECT_EQ(p->modulesBox()->count(), 1);
    EXPECT_EQ(p->modulesBox()->currentText(), "None");
    EXPECT_FALSE(p->configButton()->isEnabled());
    EXPECT_EQ(player.dspPlugin(), 0u);

    click(*p, row(*p, dir / "Plugins" / "cmt.so"));
    EXPECT_EQ(p->countLabel()->text(), "Available DSP Plugins: 4");
    EXPECT_NE(p->nameEdit()->text(), "No Plugin");
    EXPECT_EQ(p->versionEdit()->text(), QString::number(audio::ladspa::Host::getVersion()));
    EXPECT_GT(p->modulesBox()->count(), 10);
    EXPECT_NE(p->modulesBox()->findText("Amplifier (Mono)"), -1);
    EXPECT_EQ(p->modulesBox()->currentIndex(), 0);
    EXPECT_TRUE(p->configButton()->isEnabled());
    const std::uint32_t cmt = player.dspPlugin();
    EXPECT_NE(cmt, 0u);

    // The running entry clicked again starts again (a new handle).
    click(*p, row(*p, dir / "Plugins" / "cmt.so"));
    EXPECT_NE(player.dspPlugin(), cmt);
    EXPECT_EQ(player.dspHost().getModuleCount(cmt), -1) << "the old one is freed";

    // The text file named .so: nothing runs, and the tab says so.
    click(*p, row(*p, dir / "Plugins" / "bad.so"));
    EXPECT_EQ(p->nameEdit()->text(), "No Plugin");
    EXPECT_EQ(p->versionEdit()->text(), "0");
    EXPECT_EQ(p->modulesBox()->count(), 0);
    EXPECT_EQ(player.dspPlugin(), 0u);

    click(*p, 0);
    EXPECT_EQ(p->modulesBox()->currentText(), "None");
    EXPECT_EQ(player.dspPlugin(), 0u);

    ConfigValues values;
    click(*p, 4);
    p->writeConfig(values);
    EXPECT_EQ(values.integer(ConfigKey::OptionsDspSelection), 4);
}

TEST_F(DspPage, TheStoredEntryRunsAtCreationAndItsConfigValuesComeBackNextRun) {
    {
        auto p = page(4); // two/amp.so
        ASSERT_EQ(p->dspList()->currentRow(), 4);
        ASSERT_NE(player.dspPlugin(), 0u);
        EXPECT_EQ(p->modulesBox()->currentText(), "Mono Amplifier");
        p->openConfig();
        DspConfigDialog* dialog = p->configDialog();
        ASSERT_NE(dialog, nullptr);
        auto* gain = dialog->findChild<QSlider*>("port0");
        ASSERT_NE(gain, nullptr);
        gain->setValue(gain->maximum() / 3);
        const float set = player.dspHost().controls(player.dspPlugin())[0].value;
        EXPECT_NE(set, 1.0f) << "the slider reaches the plug-in at once";
        dialog->close(); // keeps the values in dsp.ini
        EXPECT_TRUE(fs::exists(dir / "dsp.ini"));
    }
    EXPECT_EQ(player.dspPlugin(), 0u) << "the page takes its plug-in off the player when it goes";
    // The next run: the other copy of the same module gets the value back.
    auto p = page(3);
    const auto ports = player.dspHost().controls(player.dspPlugin());
    ASSERT_FALSE(ports.empty());
    EXPECT_NEAR(ports[0].value, DspConfigDialog::valueOf(ports[0], DspConfigDialog::kSteps / 3),
                1e-4);
    // A dialog still open when the program ends keeps its values as well.
    p->openConfig();
    auto* slider = p->configDialog()->findChild<QSlider*>("port0");
    ASSERT_NE(slider, nullptr);
    slider->setValue(slider->maximum());
    p.reset();
    auto again = page(3);
    EXPECT_NEAR(player.dspHost().controls(player.dspPlugin())[0].value, 10.0f, 1e-3)
        << "an unbounded gain reaches ten times its default";
    again.reset();
    // A stored selection past the list's end falls back to "none".
    auto far = page(99);
    EXPECT_EQ(far->dspList()->currentRow(), 0);
}

} // namespace
