// The playback settings' rules: the module-mode table, the labels and
// limits, which output-rate entry is shown, where SoundFonts are found, and
// the screen-saver inhibit against a service on a private session bus.

#include "options/playback/PlaybackSettings.h"
#include "audio/Flags.h"
#include "options/playback/ScreenSaverInhibit.h"
#include "options/playback/SoundFonts.h"
#include "options_playback/ScreenSaverBus.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <fstream>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::options::playback;
using audio::ChannelFlags;

// Checks the settings functions that only map values against expected results, then the SoundFont
// search on a folder tree built for the test, then the inhibit object over D-Bus. The inhibit
// tests first call app(), since Qt's D-Bus connections need an application object. Each then
// starts its own ScreenSaverBus and gives the object under test a separately named connection.
// What the service holds is read back over a different connection, so the result does not rest on
// the object's own account.
TEST(ModuleModes, EachBarPositionGivesItsFlagAndLabel) {
    struct Row {
        ModuleSetting setting;
        int position;
        std::uint32_t flag;
        const char* label;
    };
    const Row rows[] = {
        {ModuleSetting::PlaybackMode, 0, 0, "* Playback Mode: Normal"},
        {ModuleSetting::PlaybackMode, 1, 0x4000, "* Playback Mode: PT1"},
        {ModuleSetting::PlaybackMode, 2, 0x2000, "* Playback Mode: FT2"},
        {ModuleSetting::SurroundMode, 0, 0, "* Surround Mode:Off"},
        {ModuleSetting::SurroundMode, 1, 0x800, "* Surround Mode:1"},
        {ModuleSetting::SurroundMode, 2, 0x1000, "* Surround Mode:2"},
        {ModuleSetting::Ramping, 0, 0, "* Ramping: Off"},
        {ModuleSetting::Ramping, 1, 0x200, "* Ramping: Normal"},
        {ModuleSetting::Ramping, 2, 0x400, "* Ramping: Sensitive"},
        // A stored position beyond the bar counts as its nearest end.
        {ModuleSetting::Ramping, 7, 0x400, "* Ramping: Sensitive"},
        {ModuleSetting::SurroundMode, -3, 0, "* Surround Mode:Off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(audio::bits(moduleFlag(row.setting, row.position)), row.flag);
        EXPECT_EQ(moduleLabel(row.setting, row.position), row.label);
    }
    // The arguments are playback mode, surround and ramping, in that order: 1, 2, 1 picks 0x4000,
    // 0x1000 and 0x200, together 0x5200.
    EXPECT_EQ(audio::bits(moduleFlags(1, 2, 1)), 0x4000u | 0x1000u | 0x200u);
    EXPECT_EQ(audio::bits(moduleFlags(0, 0, 0)), 0u);
}

TEST(BufferAndFade, ClampedToTheirBarsWithTheirLabels) {
    EXPECT_EQ(clampBufferMs(100), 150);
    EXPECT_EQ(clampBufferMs(300), 300);
    EXPECT_EQ(clampBufferMs(9000), 5000);
    EXPECT_EQ(bufferLabel(500), "* Buffer Lenght: 500 ms");
    EXPECT_EQ(clampFadeMs(-5), 0);
    EXPECT_EQ(clampFadeMs(6000), 5000);
    EXPECT_EQ(fadingLabel(0), "Fading Time:0 ms");
    EXPECT_EQ(fadingLabel(700), "Fading Time:700 ms");
}

TEST(OutputRates, TheListShowsTheRateTheOutputRunsAt) {
    // Entries run from the highest rate down, 0 to 5; an index outside that gives no value rather
    // than the nearest end, unlike the bars above.
    EXPECT_EQ(rateOfEntry(0), 192000u);
    EXPECT_EQ(rateOfEntry(5), 11025u);
    EXPECT_EQ(rateOfEntry(6), std::nullopt);
    EXPECT_EQ(rateOfEntry(-1), std::nullopt);
    EXPECT_EQ(rateText(44100), "44100 Hz");
    struct Row {
        int stored;
        std::uint32_t running;
        int shown;
    };
    // The running rate decides each row: the result is its index in the list, or -1, so a stale
    // stored index cannot show a wrong rate.
    const Row rows[] = {
        {2, 44100, 3},  // the first start: entry 2 is 48000, the output runs at 44100
        {2, 48000, 2},  // agreeing: kept
        {5, 11025, 5},  // agreeing: kept
        {9, 22050, 4},  // past the end: the running rate's entry
        {-1, 96000, 1}, // none stored
        {3, 32000, -1}, // a rate the list does not have: nothing selected
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(shownRateEntry(row.stored, row.running), row.shown);
    }
}

namespace {

// The parent folders are made first because ofstream does not create them. The temporary stream
// closes at the end of its statement, so the file is complete on return.
void touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "RIFF";
}

// Keeps the order of the search, so comparing the result checks sorting as well as membership.
std::vector<std::string> names(const std::vector<SoundFontFile>& fonts) {
    std::vector<std::string> out;
    for (const SoundFontFile& f : fonts)
        out.push_back(f.name);
    return out;
}

} // namespace

TEST(SoundFonts, PluginsFirstThenSharedThenTheSystemsOnceEach) {
    test::TempDir root{"velmora-sf2"};
    const auto app = root / "app", share1 = root / "share1", share2 = root / "share2";
    touch(app / "Plugins" / "b.sf2");
    // A link in Plugins is an entry of its own there; the system's file it
    // points to is then not listed again.
    std::filesystem::create_directories(app / "Plugins");
    // The target is only written further down. A link may dangle when created, but the target has
    // to exist before the search for both names to resolve to one file.
    std::filesystem::create_symlink(share1 / "sounds" / "sf2" / "FluidR3_GM.sf2",
                                    app / "Plugins" / "gm.sf2");
    // The extension matches in either case.
    touch(app / "Plugins" / "A.SF2");
    touch(app / "Plugins" / "notes.txt");
    touch(app / "Plugins" / "deep" / "c.sf2"); // no subfolders
    // A folder whose name ends in .sf2 must not be taken for a font.
    std::filesystem::create_directories(app / "Plugins" / "folder.sf2");
    touch(share1 / "velmora" / "Plugins" / "shared.sf2");
    touch(share2 / "sounds" / "sf2" / "TimGM6mb.sf2");
    std::filesystem::create_symlink(share2 / "sounds" / "sf2" / "TimGM6mb.sf2",
                                    share2 / "sounds" / "sf2" / "default-GM.sf2");
    touch(share1 / "sounds" / "sf2" / "FluidR3_GM.sf2");

    // share1 is passed twice, yet shared.sf2 appears once. TimGM6mb.sf2 and default-GM.sf2 are one
    // file; the name kept is the first when case is ignored, d before T.
    const auto fonts = findSoundFonts(app, {share1, share2, share1});
    EXPECT_EQ(names(fonts), (std::vector<std::string>{"A.SF2", "b.sf2", "gm.sf2", "shared.sf2",
                                                      "default-GM.sf2"}));
    EXPECT_EQ(fonts[0].path, app / "Plugins" / "A.SF2");
    // A missing folder yields an empty list, not an exception.
    EXPECT_TRUE(findSoundFonts(root / "nowhere", {}).empty());
}

TEST(SoundFonts, XdgDataDirsWithItsDefault) {
    using P = std::vector<std::filesystem::path>;
    EXPECT_EQ(xdgDataDirs(nullptr), (P{"/usr/local/share", "/usr/share"}));
    EXPECT_EQ(xdgDataDirs(""), (P{"/usr/local/share", "/usr/share"}));
    // Splits into "/a", "", "relative" and "/b/"; the empty and relative parts are dropped. The
    // trailing slash stays, and path comparison tells "/b/" from "/b".
    EXPECT_EQ(xdgDataDirs("/a::relative:/b/"), (P{"/a", "/b/"}));
}

namespace {

// QCoreApplication keeps a reference to argc and uses argv for its whole life, so these need
// static storage.
int argc = 1;
char arg0[] = "options_playback_tests";
char* argv[] = {arg0, nullptr};

// Built on the first call and shared afterwards, because Qt allows one application object at a
// time; either test can therefore run alone.
QCoreApplication& app() {
    static QCoreApplication instance(argc, argv);
    return instance;
}

} // namespace

TEST(ScreenSaverInhibit, SwitchingOffHoldsAnInhibitUntilSwitchedOnAgain) {
    app();
    test::ScreenSaverBus service;
    ASSERT_TRUE(service.up()) << service.log();
    {
        QDBusConnection bus = QDBusConnection::connectToBus(
            QString::fromStdString(service.address()), "velmora-under-test");
        ScreenSaverInhibit saver(bus);
        EXPECT_TRUE(saver.enabled());
        EXPECT_TRUE(saver.setEnabled(true)); // already on: no call
        // held() returns "(no answer)" when the call fails, so an empty list also proves that the
        // service replied.
        EXPECT_TRUE(service.held().isEmpty());

        ASSERT_TRUE(saver.setEnabled(false)) << saver.lastError().toStdString();
        EXPECT_FALSE(saver.enabled());
        // Fatal on mismatch, since first() below needs an entry.
        ASSERT_EQ(service.held().size(), 1);
        EXPECT_TRUE(service.held().first().contains(":Velmora:"));
        EXPECT_TRUE(saver.setEnabled(false)); // already off: still one inhibit
        EXPECT_EQ(service.held().size(), 1);

        ASSERT_TRUE(saver.setEnabled(true));
        EXPECT_TRUE(saver.enabled());
        EXPECT_TRUE(service.held().isEmpty());

        // Going away while the screen saver is off hands the inhibit back.
        ASSERT_TRUE(saver.setEnabled(false));
        EXPECT_EQ(service.held().size(), 1);
    }
    // Checked after the block, once the destructor of saver has run; saver is destroyed before
    // bus, so its connection was still there to use.
    EXPECT_TRUE(service.held().isEmpty());
    QDBusConnection::disconnectFromBus("velmora-under-test");
}

TEST(ScreenSaverInhibit, NoBusOrNoServiceChangesNothing) {
    app();
    ScreenSaverInhibit noBus(
        QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "velmora-no-bus"));
    // A failed call returns false and leaves enabled() true, so the state shown never claims an
    // inhibit that was not obtained.
    EXPECT_FALSE(noBus.setEnabled(false));
    EXPECT_TRUE(noBus.enabled());
    EXPECT_FALSE(noBus.lastError().isEmpty());

    test::ScreenSaverBus service;
    ASSERT_TRUE(service.up()) << service.log();
    // Connected before Quit is sent, while the bus is known to be up.
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(service.address()),
                                                        "velmora-no-service");
    service.connection().call(QDBusMessage::createMethodCall(
        "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
        "org.freedesktop.ScreenSaver", "Quit"));
    // The reply to Quit may arrive before the name is released, hence the polling. A query that
    // itself fails yields false from value() and ends the wait too.
    ASSERT_TRUE(test::waitFor([&] {
        return !bus.interface()->isServiceRegistered("org.freedesktop.ScreenSaver").value();
    }));
    ScreenSaverInhibit saver(bus);
    EXPECT_FALSE(saver.setEnabled(false));
    EXPECT_TRUE(saver.enabled());
    QDBusConnection::disconnectFromBus("velmora-no-service");
}
