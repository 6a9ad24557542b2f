// Finding DSP plug-ins and running one: the list order over a Plugins tree
// of real Debian LADSPA libraries, what the tab shows for a plug-in, for
// "none" and for a file that is no plug-in, and control values kept in
// dsp.ini between runs.

#include "options/dsp/DspSession.h"
#include "options/dsp/PluginSearch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace velmora::options;
namespace fs = std::filesystem;

namespace {

const fs::path kAmp = "/usr/lib/ladspa/amp.so";
const fs::path kCmt = "/usr/lib/ladspa/cmt.so";

class PluginTree : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kAmp) || !fs::exists(kCmt)) GTEST_SKIP() << "ladspa-sdk and cmt";
        plugins = dir / "Plugins";
        fs::create_directories(plugins / "one");
        fs::create_directories(plugins / "two");
        fs::copy_file(kAmp, plugins / "one" / "amp.so");
        fs::copy_file(kAmp, plugins / "two" / "amp.so");
        fs::copy_file(kCmt, plugins / "cmt.so");
        std::ofstream(plugins / "bad.so") << "not a library\n";
        std::ofstream(plugins / "readme.txt") << "not listed\n";
    }
    velmora::test::TempDir dir;
    fs::path plugins;
};

TEST_F(PluginTree, ListsAFoldersFilesBeforeItsSubfoldersAndEachCopyByItsOwnPath) {
    const std::vector<fs::path> found = findPluginFiles(plugins);
    ASSERT_EQ(found.size(), 4u);
    // The two files of the folder itself come first, then the subfolders'.
    std::vector<std::string> top{found[0].filename().string(), found[1].filename().string()};
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"bad.so", "cmt.so"}));
    EXPECT_EQ(found[2].filename(), "amp.so");
    EXPECT_EQ(found[3].filename(), "amp.so");
    EXPECT_NE(found[2], found[3]);
    EXPECT_EQ(found[2].parent_path().parent_path(), plugins);

    // A missing folder gives nothing; a link back up the tree is not followed.
    EXPECT_TRUE(findPluginFiles(dir / "missing").empty());
    fs::create_directory_symlink(plugins, plugins / "two" / "loop");
    EXPECT_EQ(findPluginFiles(plugins).size(), 4u);
}

TEST(PluginFolders, ProgramFolderFirstThenLadspaPathOrTheSystemFolders) {
    EXPECT_EQ(
        pluginFolders("/opt/v", nullptr),
        (std::vector<fs::path>{"/opt/v/Plugins", "/usr/local/lib/ladspa", "/usr/lib/ladspa"}));
    EXPECT_EQ(pluginFolders("/opt/v", ""), pluginFolders("/opt/v", nullptr));
    // A folder named twice is searched once.
    EXPECT_EQ(pluginFolders("/opt/v", "/a::/b:/a/:/opt/v/Plugins"),
              (std::vector<fs::path>{"/opt/v/Plugins", "/a", "/b"}));
}

TEST_F(PluginTree, StartShowsThePluginNoneAndABadFileAsNoPlugin) {
    audio::ladspa::Host host;
    DspSession session(host, dir / "dsp.ini");

    const DspStatus cmt = session.start(plugins / "cmt.so");
    EXPECT_TRUE(cmt.running);
    EXPECT_NE(session.plugin(), 0u);
    EXPECT_EQ(cmt.version, std::to_string(audio::ladspa::Host::getVersion()));
    EXPECT_GT(cmt.modules.size(), 10u);
    EXPECT_NE(std::find(cmt.modules.begin(), cmt.modules.end(), "Amplifier (Mono)"),
              cmt.modules.end());
    EXPECT_EQ(cmt.name, cmt.modules[0]);

    // Starting again frees the one running first.
    const std::uint32_t first = session.plugin();
    const DspStatus amp = session.start(plugins / "one" / "amp.so");
    EXPECT_NE(session.plugin(), first);
    EXPECT_EQ(host.getModuleCount(first), -1) << "the previous plug-in is freed";
    EXPECT_EQ(amp.modules, (std::vector<std::string>{"Mono Amplifier", "Stereo Amplifier"}));

    const DspStatus bad = session.start(plugins / "bad.so");
    EXPECT_FALSE(bad.running);
    EXPECT_EQ(session.plugin(), 0u);
    EXPECT_EQ(bad.name, "No Plugin");
    EXPECT_EQ(bad.version, "0");
    EXPECT_TRUE(bad.modules.empty());

    const DspStatus none = session.start(std::nullopt);
    EXPECT_FALSE(none.running);
    EXPECT_EQ(none.name, "No Plugin");
    EXPECT_EQ(none.modules, (std::vector<std::string>{"None"}));
}

TEST_F(PluginTree, ControlValuesComeBackInTheNextRun) {
    const fs::path ini = dir / "dsp.ini";
    auto gainPort = [](const std::vector<audio::ladspa::ControlPort>& ports) {
        return std::find_if(ports.begin(), ports.end(),
                            [](const auto& p) { return !p.output && p.name == "Gain"; });
    };
    {
        audio::ladspa::Host host;
        DspSession session(host, ini);
        session.start(plugins / "one" / "amp.so");
        const auto ports = session.controls();
        const auto gain = gainPort(ports);
        ASSERT_NE(gain, ports.end());
        ASSERT_TRUE(session.setControl(gain->port, 0.25f));
        std::string error;
        ASSERT_TRUE(session.saveSettings(&error)) << error;
    }
    audio::ladspa::Host host;
    DspSession session(host, ini);
    session.start(plugins / "two" / "amp.so"); // the same module in another copy
    const auto ports = session.controls();
    const auto gain = gainPort(ports);
    ASSERT_NE(gain, ports.end());
    EXPECT_FLOAT_EQ(gain->value, 0.25f);

    // A value that is no number is ignored: the port keeps its default.
    std::ofstream(ini) << "[Module 1048]\nPort0=loud\n";
    audio::ladspa::Host other;
    DspSession fresh(other, ini);
    fresh.start(plugins / "one" / "amp.so");
    const auto defaults = fresh.controls();
    EXPECT_FLOAT_EQ(gainPort(defaults)->value, gainPort(defaults)->defaultValue);
}

} // namespace
