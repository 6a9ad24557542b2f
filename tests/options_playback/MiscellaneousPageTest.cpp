// The "Miscellaneous" and "About" tabs in the running program's windows:
// stored keys against the engine, the player and the playlist; the rate
// list against the output; SoundFonts; the screen-saver switch on a private
// bus; the About text and its bars' timer.

#include "options/ui/MiscellaneousPage.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "audio/Fixtures.h"
#include "audio/Flags.h"
#include "common/AtomicFile.h"
#include "common/ProfileFile.h"
#include "options/ui/AboutPage.h"
#include "options/ui/OptionsWindow.h"
#include "options_playback/ScreenSaverBus.h"
#include "player/Player.h"
#include "playlist/Playlist.h"
#include "playlist/ui/PlaylistWindow.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "ui/InterfaceFont.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace velmora;
using options::MiscellaneousPage;
namespace fs = std::filesystem;

namespace {

// Starts the program's windows on temporary folders, works the Miscellaneous and About tabs
// through their widgets, and compares the labels with the state of the engine, player and
// playlist. A Program prepares config.ini, the SoundFont links, the environment and the message
// presenter first, because creating ProgramWindows already acts on them. The tests then move bars,
// choose list entries or click, and written() gives the values the options window would store.
// Environment variables, the presenter and the application font belong to the whole process, so
// they must be set before the windows that depend on them are created.
constexpr const char* kSystemFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The program started on a folder of its own, with a config.ini, SoundFonts
// in Plugins/ and no other SoundFonts unless the test asks.
struct Program {
    test::TempDir folder{"velmora-misc"};
    // An empty folder that takes the place of the system's data folders, so SoundFonts installed
    // on the machine do not change a test's result.
    test::TempDir share{"velmora-share"};
    // Texts of the message boxes in the order they were asked for, including those from the start
    // itself.
    std::vector<QString> shown;
    std::unique_ptr<app::ProgramWindows> windows;
    std::string oldDataDirs;

    // An empty options string writes no config.ini at all, which is how a test gets a first start.
    // Each name in fonts becomes a link in Plugins, and systemFonts lets the search reach
    // /usr/share as well.
    explicit Program(const std::string& options = {}, std::vector<std::string> fonts = {},
                     bool systemFonts = false) {
        if (!options.empty()) {
            EXPECT_TRUE(writeFileAtomically(folder / "config.ini", "[Options]\n" + options));
        }
        if (!fonts.empty()) fs::create_directories(folder / "Plugins");
        // The links all lead to one real SoundFont, so the names can be chosen freely and each of
        // them still loads.
        for (const std::string& name : fonts)
            fs::create_symlink(kSystemFont, folder / "Plugins" / name);
        // The old value is copied before setenv replaces it; an empty oldDataDirs makes the
        // destructor unset the variable.
        if (const char* old = std::getenv("XDG_DATA_DIRS")) oldDataDirs = old;
        ::setenv("XDG_DATA_DIRS", systemFonts ? "/usr/share" : share.path().c_str(), 1);
        // Installed before the windows, since the warning about missing SoundFonts is raised while
        // they are being created.
        ui::setMessagePresenter(
            [this](QMessageBox::Icon, const QString& m) { shown.push_back(m); });
        windows = std::make_unique<app::ProgramWindows>(std::vector<std::string>{}, folder.path());
    }
    ~Program() {
        // The windows go first, while their folders still exist and the presenter can still catch
        // a message. Only then is the lambda removed, as it points to this object.
        windows.reset();
        ui::setMessagePresenter({});
        if (oldDataDirs.empty()) {
            ::unsetenv("XDG_DATA_DIRS");
        } else {
            ::setenv("XDG_DATA_DIRS", oldDataDirs.c_str(), 1);
        }
    }
    OptionsWindow& options() { return *windows->instances().options; }
    MiscellaneousPage& misc() { return *options().miscellaneousPage(); }
    options::AboutPage& about() { return *options().aboutPage(); }
    player::Player& player() { return windows->mainWindow().player(); }
    audio::Engine& engine() { return windows->engine(); }
    // Starts from fresh ConfigValues on each call, so the result holds what the window hands over
    // now and nothing from an earlier call.
    ConfigValues written() {
        ConfigValues values;
        options().writeConfig(values);
        return values;
    }
    // Picks a list entry as a user does (the handler runs).
    static void choose(QComboBox* box, int entry) {
        // Qt sends activated only when the user picks an entry, not for setCurrentIndex, so the
        // signal is emitted by hand with the same index.
        box->setCurrentIndex(entry);
        emit box->activated(entry);
    }
};

} // namespace

TEST(MiscellaneousPage, StoredKeysReachTheEngineThePlayerAndThePlaylist) {
    struct Row {
        std::string stored;
        std::uint32_t bufferMs;
        const char* bufferLabel;
        int fadingMs;
        std::uint32_t moduleFlags;
        const char* playbackLabel;
        const char* surroundLabel;
        const char* rampingLabel;
    };
    // The flags are the sum of three modes. In the second row PlaybMode=1 gives 0x4000,
    // SurroundMode=1 gives 0x800 and RampingMode=1 gives 0x200. The third row stores values
    // outside the bars' ranges: a buffer of 60 becomes 150 and a fade of 9000 becomes 5000.
    const Row rows[] = {
        {"", 500, "* Buffer Lenght: 500 ms", 0, 0, "* Playback Mode: Normal", "* Surround Mode:Off",
         "* Ramping: Off"},
        {"BufferLenght=300\nFadingTime=700\nPlaybMode=1\nSurroundMode=1\nRampingMode=1\n", 300,
         "* Buffer Lenght: 300 ms", 700, 0x4000 | 0x800 | 0x200, "* Playback Mode: PT1",
         "* Surround Mode:1", "* Ramping: Normal"},
        {"BufferLenght=60\nFadingTime=9000\nPlaybMode=7\nSurroundMode=2\nRampingMode=2\n", 150,
         "* Buffer Lenght: 150 ms", 5000, 0x2000 | 0x1000 | 0x400, "* Playback Mode: FT2",
         "* Surround Mode:2", "* Ramping: Sensitive"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        // A new program for each row, because the stored keys are applied at the start.
        Program p(row.stored);
        MiscellaneousPage& m = p.misc();
        EXPECT_EQ(p.engine().getConfig(audio::ConfigOption::Buffer), row.bufferMs);
        EXPECT_EQ(m.lbBuflen->text().toStdString(), row.bufferLabel);
        EXPECT_EQ(p.player().playlist()->FadingTime, row.fadingMs);
        EXPECT_EQ(m.lbFading->text().toStdString(),
                  "Fading Time:" + std::to_string(row.fadingMs) + " ms");
        EXPECT_EQ(audio::bits(p.player().openSettings().moduleFlags), row.moduleFlags);
        EXPECT_EQ(m.lbFastProWay->text().toStdString(), row.playbackLabel);
        EXPECT_EQ(m.lbSurround->text().toStdString(), row.surroundLabel);
        EXPECT_EQ(m.lbRamping->text().toStdString(), row.rampingLabel);
        // Handed back as the bars stand (clamped by them).
        const ConfigValues values = p.written();
        EXPECT_EQ(values.integer(ConfigKey::OptionsBufferLenght), std::int32_t(row.bufferMs));
        EXPECT_EQ(values.integer(ConfigKey::OptionsFadingTime), row.fadingMs);
        EXPECT_EQ(values.integer(ConfigKey::OptionsPlaybMode), m.FastProTrck->value());
        EXPECT_EQ(values.integer(ConfigKey::OptionsSurroundMode), m.SurroundModeTrck->value());
        EXPECT_EQ(values.integer(ConfigKey::OptionsRampingMode), m.RampingTrck->value());
        // The expected position is worked out from the flags: 0 for none, 2 when 0x2000 is set,
        // otherwise 1. The third row stored PlaybMode=7 and has flags 0x3400, so the bar must
        // stand at 2, its upper end.
        EXPECT_EQ(m.FastProTrck->value(), row.moduleFlags == 0       ? 0
                                          : row.moduleFlags & 0x2000 ? 2
                                                                     : 1);
    }
}

TEST(MiscellaneousPage, MovingTheBarsActsAtOnceAndTheMainWindowKeepsTheModes) {
    Program p;
    MiscellaneousPage& m = p.misc();
    m.BufferlenTrck->setValue(1200);
    EXPECT_EQ(p.engine().getConfig(audio::ConfigOption::Buffer), 1200u);
    EXPECT_EQ(m.lbBuflen->text(), "* Buffer Lenght: 1200 ms");
    m.FadingTrck->setValue(2000);
    EXPECT_EQ(p.player().playlist()->FadingTime, 2000);
    m.RampingTrck->setValue(2);
    m.FastProTrck->setValue(1);
    // Ramping 2 gives 0x400 and playback 1 gives 0x4000; the surround bar was not moved and adds
    // nothing.
    EXPECT_EQ(audio::bits(p.player().openSettings().moduleFlags), 0x400u | 0x4000u);

    // Playing a module keeps them for the next one: the main window's sound
    // settings leave the modes as the options window set them.
    test::TempDir dir{"velmora-mod"};
    const std::string mod = dir.file("tune.mod");
    audio::test::writeMod(mod);
    p.windows->instances().playlist->AddFile(QString::fromStdString(mod));
    p.player().playRow(0);
    // Without a channel no module was opened, and the unchanged flags checked next would prove
    // nothing.
    ASSERT_NE(p.player().channel(), 0u);
    EXPECT_EQ(audio::bits(p.player().openSettings().moduleFlags), 0x400u | 0x4000u);
    EXPECT_EQ(p.player().openSettings().outputFreq, p.engine().outputRate());
}

TEST(MiscellaneousPage, TheRateListShowsTheRateThatPlaysAndAChoiceWaitsForTheNextStart) {
    {
        // The first start: the stored entry (48000 Hz) is not what the output runs at.
        Program p;
        ASSERT_EQ(p.engine().outputRate(), 44100u);
        EXPECT_EQ(p.misc().ComboFreq->currentText(), "44100 Hz");
        // Entry 5 is 11025 Hz. The choice changes only what is stored: the engine and the player's
        // open settings stay at 44100 until the program starts again.
        Program::choose(p.misc().ComboFreq, 5);
        EXPECT_EQ(p.misc().chosenOutputRate(), 11025u);
        EXPECT_EQ(p.engine().outputRate(), 44100u);
        EXPECT_EQ(p.player().openSettings().outputFreq, 44100u);
        const ConfigValues values = p.written();
        EXPECT_EQ(values.integer(ConfigKey::OptionsFrequency), 11025);
        EXPECT_EQ(values.integer(ConfigKey::OptionsComboFrequency), 5);
    }
    {
        Program p("Frequency=22050\nComboFrequency=4\n");
        EXPECT_EQ(p.engine().outputRate(), 22050u);
        EXPECT_EQ(p.misc().ComboFreq->currentIndex(), 4);
    }
    {
        Program p("Frequency=32000\nComboFrequency=17\n"); // not in the list, past its end
        EXPECT_EQ(p.engine().outputRate(), 32000u);
        // The output runs at the stored 32000 Hz although the list has no such entry. No entry is
        // selected then, and the rate itself is written back, so a rate set by hand in config.ini
        // survives.
        EXPECT_EQ(p.misc().ComboFreq->currentIndex(), -1);
        EXPECT_EQ(p.written().integer(ConfigKey::OptionsFrequency), 32000);
    }
}

TEST(MiscellaneousPage, SoundFontsAtStartAndWhenChosen) {
    const QString noFontBox =
        "The Midi will be disabled because you have any \nsoundfont packs installed.";
    {
        Program p; // none anywhere
        // The single entry is a placeholder, not a SoundFont, so a count of 1 does not mean that a
        // font was found; midiFont() tells the two apart.
        EXPECT_EQ(p.misc().MidiF2S->count(), 1);
        EXPECT_EQ(p.misc().MidiF2S->currentText(), "no midifont.");
        EXPECT_EQ(p.misc().midiFont(), 0u);
        EXPECT_EQ(p.shown, std::vector<QString>{noFontBox});
    }
    {
        // The upper-case extension must be found too, and the list shows the name in lower case.
        Program p("", {"Piano.SF2"});
        EXPECT_EQ(p.misc().MidiF2S->count(), 1);
        EXPECT_EQ(p.misc().MidiF2S->currentText(), "piano.sf2");
        EXPECT_NE(p.misc().midiFont(), 0u);
        EXPECT_TRUE(p.shown.empty());
    }
    {
        // A stored entry past the list: none of ours is set; no warning while the
        // system has a SoundFont.
        Program p("MidiFont=5\n", {}, true);
        // Makes sure the system's SoundFont was really found; without it the warning would appear
        // and the checks below would fail for another reason.
        ASSERT_GE(p.misc().soundFonts().size(), 1u);
        EXPECT_EQ(p.misc().MidiF2S->currentText(), "no midifont.");
        EXPECT_EQ(p.misc().midiFont(), 0u);
        EXPECT_TRUE(p.shown.empty());
    }
    {
        Program p("MidiFont=1\n", {"a.sf2", "b.sf2", "c.sf2"});
        MiscellaneousPage& m = p.misc();
        // MidiFont counts from zero, so 1 means the second file, b.sf2.
        EXPECT_EQ(m.MidiF2S->currentText(), "b.sf2");
        const audio::Handle first = m.midiFont();
        ASSERT_NE(first, 0u);
        Program::choose(m.MidiF2S, 2);
        const audio::Handle second = m.midiFont();
        EXPECT_NE(second, 0u);
        // Both names lead to the same file, so only a different handle shows that the new entry
        // was really loaded.
        EXPECT_NE(second, first);
        EXPECT_FALSE(p.engine().midiFontFree(first)); // already freed when replaced
        EXPECT_EQ(p.written().integer(ConfigKey::OptionsMidiFont), 2);

        // A file gone since the start: the font set before stays.
        fs::remove(p.folder / "Plugins" / "a.sf2");
        // Only the link was removed, and its name is still in the list, so entry 0 can be picked
        // but not loaded. The handle, the shown entry and the stored index must all stay with
        // c.sf2, entry 2.
        Program::choose(m.MidiF2S, 0);
        EXPECT_EQ(m.midiFont(), second);
        EXPECT_EQ(m.MidiF2S->currentText(), "c.sf2");
        EXPECT_EQ(p.shown, std::vector<QString>{"Can not load the SoundFont: a.sf2"});
        EXPECT_EQ(p.written().integer(ConfigKey::OptionsMidiFont), 2);
    }
}

TEST(MiscellaneousPage, TheScreenSaverSwitchHoldsAnInhibitOnTheSessionBus) {
    // Declared before the Program so that the bus outlives it, and its address is set before the
    // start so that the program connects here and not to the user's own session.
    test::ScreenSaverBus service;
    ASSERT_TRUE(service.up()) << service.log();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", service.address().c_str(), 1);
    Program p;
    QCheckBox* box = p.misc().ScreenSaverChk;
    p.options().tabs()->setCurrentIndex(5);
    p.options().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.options()));
    EXPECT_TRUE(box->isChecked());
    // A check box reacts only where its style places the square and the text; a point 6 pixels
    // from the left at half height falls on the square.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_FALSE(box->isChecked());
    // The box is the reverse of the inhibit: unchecked means one is held on the bus, checked means
    // none.
    ASSERT_EQ(service.held().size(), 1);
    EXPECT_TRUE(service.held().first().contains(":Velmora:"));
    p.options().hide();
    p.options().show();
    EXPECT_FALSE(box->isChecked()); // shown as it is
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(service.held().isEmpty());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(service.held().size(), 1);
    // Ended here rather than by the destructor, so the service can still be asked afterwards what
    // it holds.
    p.windows.reset(); // ending the program gives the inhibit back
    EXPECT_TRUE(service.held().isEmpty());
}

TEST(MiscellaneousPage, WithoutABusTheScreenSaverBoxStaysChecked) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-bus", 1);
    Program p;
    QCheckBox* box = p.misc().ScreenSaverChk;
    p.options().tabs()->setCurrentIndex(5);
    p.options().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.options()));
    // No socket exists at that address, so the inhibit cannot be obtained; the click must leave
    // the box checked, in step with enabled().
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(p.misc().screenSaver().enabled());
}

TEST(AboutPage, TheTextAndTheBarsThatRunOnlyWhileTheTabIsSeen) {
    Program p;
    options::AboutPage& about = p.about();
    EXPECT_TRUE(about.memo()->isReadOnly());
    for (const char* part : {"Features", "Formats", "Requirements", "Ctrl+Alt+Z", "Search engine"})
        EXPECT_TRUE(about.memo()->toPlainText().contains(part)) << part;
    EXPECT_EQ(about.frameTimer().interval(), 60);
    EXPECT_FALSE(about.frameTimer().isActive()); // the window is hidden

    p.options().show();
    // The timer follows the tab being seen, so its state is read only once the window system has
    // shown the window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.options()));
    EXPECT_EQ(p.options().tabs()->currentIndex(), OptionsWindow::kAboutTab);
    EXPECT_TRUE(about.frameTimer().isActive());
    p.options().tabs()->setCurrentIndex(5);
    EXPECT_FALSE(about.frameTimer().isActive());
    p.options().tabs()->setCurrentIndex(OptionsWindow::kAboutTab);
    EXPECT_TRUE(about.frameTimer().isActive());
    p.options().hide();
    EXPECT_FALSE(about.frameTimer().isActive());

    // With a tone playing the bars rise out of the background.
    test::TempDir dir{"velmora-about"};
    const std::string tone = dir.file("tone.wav");
    audio::test::writeWav(tone, 44100, 2, 44100 * 2, [](std::uint64_t frame, unsigned) {
        return 0.8f * float(std::sin(double(frame) * 2.0 * 3.14159265 * 1000.0 / 44100.0));
    });
    p.windows->instances().playlist->AddFile(QString::fromStdString(tone));
    p.player().playRow(0);
    ASSERT_NE(p.player().channel(), 0u);
    const vis::Surface& picture = about.barsBox()->picture();
    // Draws one frame itself before looking, because the window is hidden by now and the timer
    // stands still. The mask drops the top byte of a pixel, so any colour other than black counts
    // as lit.
    auto lit = [&] {
        about.frame();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) != 0) return true;
        return false;
    };
    // Repeated until a bar shows, as the first frames may be drawn before enough of the tone has
    // played.
    EXPECT_TRUE(test::qtWaitFor(lit));
}

TEST(MiscellaneousPage, TheLongestTextsFitTheirControls) {
    const QFont before = QApplication::font();
    ui::installInterfaceFont();
    {
        Program p("", {"a-soundfont-with-a-long-name.sf2"});
        MiscellaneousPage& m = p.misc();
        p.options().tabs()->setCurrentIndex(5);
        p.options().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.options()));
        // Four-digit values give the widest numbers these two labels have to hold.
        m.BufferlenTrck->setValue(4950);
        m.FadingTrck->setValue(5000);
        m.FastProTrck->setValue(0); // "Normal" is the longest of each bar's labels
        // The bar already stands at 0, and setting the same value again sends no signal. Going to
        // 2 and back makes the page write the "Off" label anew.
        m.SurroundModeTrck->setValue(2);
        m.SurroundModeTrck->setValue(0);
        m.RampingTrck->setValue(2);
        for (QLabel* label : m.findChildren<QLabel*>()) {
            SCOPED_TRACE(label->text().toStdString());
            // Measured with each label's own font, since a label may differ from the application's
            // font.
            const QFontMetrics metrics(label->font());
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width());
            EXPECT_LE(metrics.height(), label->contentsRect().height());
        }
        const QFontMetrics metrics(m.ScreenSaverChk->font());
        // The extra 20 pixels leave room for the square beside the text.
        EXPECT_LE(metrics.horizontalAdvance(m.ScreenSaverChk->text()) + 20,
                  m.ScreenSaverChk->width());
        for (QComboBox* box : {m.ComboFreq, m.MidiF2S})
            EXPECT_GE(box->width(), 60);
    }
    // The font is put back after the block has destroyed the windows, so later tests measure and
    // draw with the earlier one.
    QApplication::setFont(before);
}

TEST(MiscellaneousPage, TheFadeTimeSetHereFadesTheEndOfATrack) {
    Program p;
    p.misc().FadingTrck->setValue(1000);
    test::TempDir dir{"velmora-fade"};
    const std::string tone = dir.file("tone.wav");
    // 44100 + 8820 frames make 1.2 seconds, a little more than the fade of 1000 ms, so the fade
    // begins about 200 ms into the track.
    audio::test::writeWav(tone, 44100, 2, 44100 + 44100 / 5,
                          [](std::uint64_t, unsigned) { return 0.25f; });
    p.windows->instances().playlist->AddFile(QString::fromStdString(tone));
    p.player().playRow(0);
    const audio::Handle channel = p.player().channel();
    ASSERT_NE(channel, 0u);
    // Within the last second the end-of-track tick lowers the channel's volume.
    ASSERT_TRUE(test::qtWaitFor([&] { return p.player().positionMs() >= 600; }));
    // Called directly so that the check does not depend on when a timer fires. At 600 ms no more
    // than 600 of the 1200 ms remain; a volume in proportion to the 1000 ms fade would be about
    // 0.6, under the limit of 0.7.
    p.player().endOfTrackTick();
    float volume = 1.0f;
    ASSERT_TRUE(p.engine().channelGetAttribute(channel, audio::Attribute::Volume, volume));
    EXPECT_LT(volume, 0.7f);
}
