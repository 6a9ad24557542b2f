// The "Music Ripper" tab offscreen on the real engine and encoders: a
// conversion with the name rule and the chosen width, the progress and
// status texts, one conversion at a time, Cancel, the messages of each
// refusal, and the page closed while it converts.

#include "options/ui/RipperPage.h"
#include "audio/Fixtures.h"
#include "player/Player.h"
#include "playlist/Playlist.h"
#include "support/QtWait.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

using namespace velmora;
using namespace velmora::options;
using namespace audio::test;
namespace fs = std::filesystem;
using velmora::test::qtWaitFor;

namespace {

// Drives a RipperPage through its click methods, with both file choosers and the message box
// replaced by lambdas so that no dialog waits for a user. A test fills the source with openClick
// or playlistClick, sets target, starts the work with ripClick or rip(), and reads the result from
// the widgets, from messages and from the files in dir. The page works on player and engine, so it
// is built after the engine starts and destroyed before either is released. The counter asked
// tells a refusal made before the destination dialog from one made after it.
class RipperTab : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp early, but GoogleTest still calls TearDown, which then meets a null
        // page and an engine that was not started.
        for (const char* p : {"soxi", "lame"})
            if (!haveProgram(p)) GTEST_SKIP() << p;
        ASSERT_TRUE(engine.init(0, 44100));
        wav = dir.file("source.wav");
        writeWav(wav, 44100, 2, 44100 * 2, sine(440, 0.5, 44100));
        ui::setMessagePresenter(
            [this](QMessageBox::Icon, const QString& text) { messages << text; });
        const ConfigReader config(ProfileFile::parse(""), ScreenSize{1280, 1024});
        page = std::make_unique<RipperPage>(OptionsContext{config, &player, nullptr, dir.path()});
        page->setOpenChooser(
            [this]() -> std::optional<QString> { return QString::fromStdString(wav); });
        // target is read when the destination is asked for, so a test can change it between two
        // rips without installing a new chooser.
        page->setSaveChooser([this]() -> std::optional<RipperPage::Destination> {
            ++asked;
            return target;
        });
    }
    void TearDown() override {
        // Destroying the page first also ends a conversion still running. The presenter is cleared
        // because its lambda holds this fixture and would otherwise outlive it.
        page.reset();
        ui::setMessagePresenter({});
        player.release();
        engine.free();
    }
    // Rip n Save, then wait for the end.
    ConvertOutcome rip() {
        // The spy must exist before the click, or a signal sent early would be missed and the wait
        // would run to its limit.
        QSignalSpy finished(page.get(), &RipperPage::conversionFinished);
        page->ripClick();
        // If the click started nothing, BadRequest is returned at once rather than after 60
        // seconds of waiting for a signal.
        if (!page->converting()) return ConvertOutcome::BadRequest;
        EXPECT_TRUE(qtWaitFor([&] { return finished.count() == 1; }, std::chrono::seconds(60)));
        return finished.value(0).value(0).value<ConvertOutcome>();
    }

    TempDir dir;
    audio::Engine engine;
    player::Player player{engine, "fakesink sync=true"};
    std::unique_ptr<RipperPage> page;
    std::string wav;
    // The second field goes with the file type: the tests pass 1 for .wav names and 2 for MP3.
    std::optional<RipperPage::Destination> target;
    int asked = 0;
    QStringList messages;
};

TEST_F(RipperTab, ConvertsWithTheNameRuleAndTheChosenWidth) {
    EXPECT_EQ(page->statusLabel()->text(), "Ready");
    EXPECT_EQ(page->bitsBox()->currentText(), "16 bits");
    page->openClick();
    EXPECT_EQ(page->sourceEdit()->text().toStdString(), wav);

    page->bitsBox()->setCurrentIndex(2); // 24 bits
    target = RipperPage::Destination{QString::fromStdString(dir.file("my song.wav")), 1};
    ASSERT_EQ(rip(), ConvertOutcome::Done);
    // The name rule turns the space into an underscore, so "my song.wav" is written as
    // "my_song.wav" and the destination box shows the changed path.
    const fs::path out = dir / "my_song.wav";
    ASSERT_TRUE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir / "my song.wav"));
    EXPECT_EQ(runProgram({"soxi", "-b", out.string()}).out, "24\n");
    EXPECT_EQ(page->destinationEdit()->text().toStdString(), out.string());
    EXPECT_EQ(page->statusLabel()->text(), "Done.");
    EXPECT_EQ(page->progressBar()->value(), 0);
    EXPECT_TRUE(page->openButton()->isEnabled());
    EXPECT_TRUE(page->ripButton()->isEnabled());
    EXPECT_FALSE(page->cancelButton()->isEnabled());

    // The MP3 entry without an extension: lame writes name.mp3.
    target = RipperPage::Destination{QString::fromStdString(dir.file("-coded")), 2};
    ASSERT_EQ(rip(), ConvertOutcome::Done);
    EXPECT_GT(fs::file_size(dir / "-coded.mp3"), 1000u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(RipperTab, TheSourceMayBeThePlaylistsFocusedRow) {
    playlist::Playlist list;
    player.setPlaylist(&list);
    page->playlistClick();
    EXPECT_EQ(messages, QStringList{"The playlist is empty."});
    EXPECT_TRUE(page->sourceEdit()->text().isEmpty());
    list.AddFile(dir.file("first.wav"));
    list.AddFile(wav);
    // Row 0 names a file that was never written; focusing row 1 shows that the focused row is
    // taken, not the first.
    list.setItemIndex(1);
    page->playlistClick();
    EXPECT_EQ(page->sourceEdit()->text().toStdString(), wav);
    // The list is local to this test while the player lives on into TearDown, so the player must
    // let go of it here.
    player.setPlaylist(nullptr);
}

TEST_F(RipperTab, OneConversionAtATimeAndCancelLeavesNoFile) {
    const std::string longWav = dir.file("long.wav");
    // Five minutes of sound keep the conversion busy long enough to check the buttons, see
    // progress and cancel.
    writeWav(longWav, 44100, 2, 44100 * 300, sine(440, 0.5, 44100));
    page->setOpenChooser(
        [&]() -> std::optional<QString> { return QString::fromStdString(longWav); });
    page->openClick();
    target = RipperPage::Destination{QString::fromStdString(dir.file("long.mp3")), 2};
    QSignalSpy finished(page.get(), &RipperPage::conversionFinished);
    page->ripClick();
    ASSERT_TRUE(page->converting());
    EXPECT_FALSE(page->ripButton()->isEnabled());
    EXPECT_FALSE(page->openButton()->isEnabled());
    EXPECT_TRUE(page->cancelButton()->isEnabled());
    // The progress reaches the tab while the event loop runs.
    ASSERT_TRUE(qtWaitFor([&] { return page->statusLabel()->text().startsWith("Done "); }));
    // The space after "Done" in the wait matters: a progress text such as "Done 12%" matches, the
    // final "Done." does not.
    EXPECT_TRUE(page->statusLabel()->text().endsWith("%"));
    page->ripClick(); // refused: the dialog is not even asked
    EXPECT_EQ(asked, 1);

    page->cancelClick();
    ASSERT_TRUE(qtWaitFor([&] { return finished.count() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(finished.value(0).value(0).value<ConvertOutcome>(), ConvertOutcome::Cancelled);
    EXPECT_LT(page->progressBar()->value(), 100);
    EXPECT_EQ(page->statusLabel()->text(), "Cancelled.");
    EXPECT_TRUE(page->ripButton()->isEnabled());
    EXPECT_TRUE(page->openButton()->isEnabled());
    EXPECT_FALSE(fs::exists(dir / "long.mp3"));

    // Closed while converting: the work stops and nothing is left behind.
    page->ripClick();
    ASSERT_TRUE(page->converting());
    page.reset();
    // Working files would carry ".velmora-" in their names. Only each entry's own file name is
    // searched, so the folder's path cannot match by accident.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".velmora-"), std::string::npos) << e.path();
    EXPECT_FALSE(fs::exists(dir / "long.mp3"));
}

TEST_F(RipperTab, EachRefusalSaysWhy) {
    page->ripClick();
    EXPECT_EQ(messages, QStringList{"You need to select an input first."});
    // The missing source is noticed before the destination is asked for, hence no call of the
    // chooser.
    EXPECT_EQ(asked, 0);

    page->openClick();
    messages.clear();
    target = RipperPage::Destination{QString(), 1};
    page->ripClick();
    EXPECT_EQ(messages, QStringList{"You need to set a name."});

    messages.clear();
    target = RipperPage::Destination{QString::fromStdString(wav), 1};
    page->ripClick();
    EXPECT_FALSE(page->converting());
    EXPECT_EQ(messages, QStringList{"The destination is the source file."});
    // The source still holds more than 176400 bytes, so the refused rip did not truncate it.
    EXPECT_GT(fs::file_size(wav), 44100u * 4);

    messages.clear();
    std::ofstream(dir / "noise.mp3") << "no sound in here";
    page->setOpenChooser(
        [&]() -> std::optional<QString> { return QString::fromStdString(dir.file("noise.mp3")); });
    page->openClick();
    target = RipperPage::Destination{QString::fromStdString(dir.file("x.wav")), 1};
    // This failure comes through conversionFinished and not as a refusal at the click: otherwise
    // rip() would have returned BadRequest.
    EXPECT_EQ(rip(), ConvertOutcome::CannotDecode);
    EXPECT_EQ(messages, QStringList{"Cannot decode the stream."});
    EXPECT_EQ(page->statusLabel()->text(), "Opening file ...");
    EXPECT_TRUE(page->openButton()->isEnabled());

    messages.clear();
    page->setOpenChooser([&]() -> std::optional<QString> { return QString::fromStdString(wav); });
    page->openClick();
    // Copied into a string, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::string path = std::getenv("PATH");
    const TempDir empty;
    // With PATH on an empty folder the lame program cannot be found, which makes the encoder fail
    // while the source itself is good.
    setenv("PATH", empty.path().c_str(), 1);
    target = RipperPage::Destination{QString::fromStdString(dir.file("x.mp3")), 2};
    const ConvertOutcome outcome = rip();
    // PATH is put back before the checks, so later tests find soxi and lame again.
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(outcome, ConvertOutcome::CannotEncode);
    EXPECT_EQ(messages, QStringList{"Couldn't start encoding."});
    EXPECT_FALSE(fs::exists(dir / "x.mp3"));
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
}

} // namespace
