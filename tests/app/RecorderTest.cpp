// The recorder strip on the silent driver (its capture gives silence): WAV
// in a chosen wave format, MP3 through lame, playing and clearing the
// recording, and a cancelled save dialog.

#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "app/RecordingFileName.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/Tmpfs.h"
#include "ui/Messages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

struct Recorder {
    test::TempDir folder{"velmora-rec"};
    std::vector<QString> messages;
    std::unique_ptr<app::ProgramWindows> windows;
    Recorder() {
        ui::setMessagePresenter(
            [this](QMessageBox::Icon, const QString& m) { messages.push_back(m); });
        windows = std::make_unique<app::ProgramWindows>(std::vector<std::string>{}, folder.path());
        // The wave-format choice: the first offered format (the channel's own).
        windows->engine().setWaveFormatChooser(
            [](const std::vector<audio::encode::WaveFormatChoice>& choices, const std::string&) {
                return choices.empty()
                           ? std::nullopt
                           : std::optional<audio::encode::WaveFormat>(choices[0].format);
            });
    }
    ~Recorder() {
        windows.reset();
        ui::setMessagePresenter({});
    }
    MainWindow& f() { return windows->mainWindow(); }
    void record(const std::string& name, int entry) {
        f().chooseRecordingFile = [this, name, entry] {
            return MainWindow::RecordingTarget{QString::fromStdString((folder / name).string()),
                                               entry};
        };
        f().btnRecClick();
        ASSERT_NE(f().recordChannel, 0u);
        EXPECT_EQ(f().lblTitle->text(), "Recording...");
        EXPECT_FALSE(f().btnRec->isVisibleTo(&f()));
        EXPECT_TRUE(f().imgStopRecording->isVisibleTo(&f()));
        QTest::qWait(400); // the length of the take: a user records for a moment
        f().btnRecClick();
        EXPECT_EQ(f().recordChannel, 0u);
        EXPECT_TRUE(f().btnRec->isVisibleTo(&f()));
    }
    // Clicks the record button and returns how many times it asked for a
    // file (the dialog is answered with a cancel).
    int dialogsAskedByAClick() {
        int asked = 0;
        f().chooseRecordingFile = [&asked] {
            ++asked;
            return MainWindow::RecordingTarget{};
        };
        f().btnRecClick();
        return asked;
    }
};

} // namespace

TEST(Recorder, AWavRecordingIsWrittenPlayedAndCleared) {
    Recorder r;
    r.record("my rec.wav", 1);
    // Blanks in the name become "_".
    EXPECT_TRUE(fs::exists(r.folder / "my_rec.wav"));
    EXPECT_GT(fs::file_size(r.folder / "my_rec.wav"), 44u);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.f().lblTitle->text(), "Stopped Recording");
    ASSERT_NE(r.f().recordedStream, 0u);
    EXPECT_TRUE(r.f().btnPlayRec->isEnabled());
    EXPECT_TRUE(r.f().btnClearRec->isEnabled());
    r.f().btnPlayRecClick();
    EXPECT_EQ(r.f().lblTitle->text(), "Play recorded");
    r.f().btnClearRecClick();
    EXPECT_EQ(r.f().recordedStream, 0u);
    EXPECT_FALSE(r.f().btnPlayRec->isEnabled());
    EXPECT_EQ(r.f().lblTitle->text(), MainWindow::kIdleTitle);
    EXPECT_TRUE(fs::exists(r.folder / "my_rec.wav")); // the file stays on disk
}

TEST(Recorder, AnMp3RecordingGoesThroughLame) {
    Recorder r;
    // The dialog's default ".wav" on a name saved as MP3.
    r.record("take one.wav", 2);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_FALSE(fs::exists(r.folder / "take_one.wav"));
    ASSERT_TRUE(fs::exists(r.folder / "take_one.mp3"));
    EXPECT_GT(fs::file_size(r.folder / "take_one.mp3"), 0u);
    EXPECT_NE(r.f().recordedStream, 0u); // the finished file opens for playback
}

// The disk fills while recording: the capture stops by itself, the window
// says so in words that name the file and the cause, the record button is
// back (a click on it starts a new recording, it stops nothing), and a WAV
// keeps the sound that reached the disk with header sizes that match it.
TEST(Recorder, AFullDiskStopsTheRecordingAndSaysSo) {
    struct Case {
        const char* name;
        int entry;
        std::uint64_t disk; // bytes: silence fills a WAV fast, an MP3 slowly
        bool clickFirst;    // the stop picture is clicked before the end is handled
    };
    for (const Case c :
         {Case{"take.wav", 1, 64 * 1024, false}, Case{"take.mp3", 2, 8 * 1024, false},
          Case{"click.wav", 1, 64 * 1024, true}}) {
        SCOPED_TRACE(c.name);
        if (c.entry == 2 && !velmora::test::haveProgram("lame")) continue;
        velmora::test::Tmpfs disk(c.disk);
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        Recorder r;
        const std::string file = (disk / c.name).string();
        r.f().chooseRecordingFile = [&] {
            return MainWindow::RecordingTarget{QString::fromStdString(file), c.entry};
        };
        r.f().btnRecClick();
        ASSERT_NE(r.f().recordChannel, 0u);
        EXPECT_EQ(r.f().lblTitle->text(), "Recording...");
        if (c.clickFirst) {
            // Waited for without handling events: the posted end is still
            // queued when the click comes.
            ASSERT_TRUE(velmora::test::waitFor([&] {
                return r.f().engine().channelIsActive(r.f().recordChannel) ==
                       audio::ActiveState::Stopped;
            }));
            EXPECT_EQ(r.dialogsAskedByAClick(), 0) << "a stop click opened the save dialog";
            ASSERT_EQ(r.messages.size(), 1u);
            // The posted end, delivered now, finds nothing left to do.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !r.messages.empty(); }, 30000));
        }
        EXPECT_EQ(r.messages.size(), 1u);
        const QString said = r.messages.front();
        EXPECT_TRUE(said.contains(QString::fromStdString(file))) << said.toStdString();
        EXPECT_TRUE(said.contains("No space left on device")) << said.toStdString();
        EXPECT_EQ(r.f().recordChannel, 0u);
        EXPECT_EQ(r.f().lblTitle->text(), "Stopped Recording");
        EXPECT_TRUE(r.f().btnRec->isVisibleTo(&r.f()));
        EXPECT_FALSE(r.f().imgStopRecording->isVisibleTo(&r.f()));
        EXPECT_TRUE(r.f().btnClearRec->isEnabled());

        if (c.entry == 1) {
            std::ifstream in(file, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            ASSERT_GT(bytes.size(), 44u + 32 * 1024);
            auto le32 = [&](std::size_t at) {
                return std::uint32_t(std::uint8_t(bytes[at])) |
                       std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
                       std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
                       std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
            };
            EXPECT_EQ(le32(4), bytes.size() - 8);
            EXPECT_EQ(le32(40), bytes.size() - 44);
            // 44100 Hz, 2 channels, 16 bits: 176400 bytes a second.
            const auto soxi = velmora::test::runProgram({"soxi", "-D", file});
            ASSERT_TRUE(soxi.ok()) << soxi.err;
            EXPECT_NEAR(std::stod(soxi.out), double(bytes.size() - 44) / 176400.0, 0.001);
            EXPECT_NE(r.f().recordedStream, 0u); // what was kept plays back
        }

        // The button shown starts a new recording: the save dialog is asked.
        EXPECT_EQ(r.dialogsAskedByAClick(), 1);
    }
}

TEST(Recorder, TheSuffixFollowsTheChosenType) {
    struct Case {
        const char* chosen;
        int entry;
        const char* saved;
    };
    for (const Case c : {
             Case{"/r/rec001.wav", 1, "/r/rec001.wav"},
             Case{"/r/rec001.wav", 2, "/r/rec001.mp3"}, // the dialog's default suffix
             Case{"/r/rec001.wav", 3, "/r/rec001.ogg"},
             Case{"/r/take.mp3", 1, "/r/take.wav"}, // typed suffix of another type
             Case{"/r/take.ogg", 2, "/r/take.mp3"},
             Case{"/r/take.MP3", 2, "/r/take.MP3"}, // the right one in any case stays
             Case{"/r/take.Wav", 3, "/r/take.ogg"},
             Case{"/r/take", 3, "/r/take.ogg"},
             Case{"/r/take.flac", 2, "/r/take.flac.mp3"}, // not a recording suffix
             Case{"/r/a.mp3.wav", 2, "/r/a.mp3.mp3"},
             Case{"/r/x.mp3/take", 2, "/r/x.mp3/take.mp3"}, // a folder's "suffix" is none
             Case{"/r/take", 7, "/r/take.wav"},
         }) {
        EXPECT_EQ(app::recordingFileName(c.chosen, c.entry), c.saved)
            << c.chosen << " entry " << c.entry;
    }
}

TEST(Recorder, ACancelledDialogRecordsNothing) {
    Recorder r;
    r.f().chooseRecordingFile = [] { return MainWindow::RecordingTarget{}; };
    r.f().btnRecClick();
    EXPECT_EQ(r.f().recordChannel, 0u);
    // The stop-record picture shows; its next click opens the dialog again.
    EXPECT_TRUE(r.f().imgStopRecording->isVisibleTo(&r.f()));
    EXPECT_EQ(r.dialogsAskedByAClick(), 1);
}

TEST(Recorder, InputNamesLongerThanTheBoxAreShownWhole) {
    Recorder r;
    QComboBox* box = r.f().cbInputs;
    ASSERT_GT(box->count(), 0);
    // A name as long as a desktop sound server's gives the box its hint and
    // an open list wide enough for it.
    box->addItem("Monitor of Built-in Audio Analog Stereo (a long input name)");
    box->setCurrentIndex(box->count() - 1);
    EXPECT_EQ(box->toolTip(), box->currentText());
    box->showPopup();
    const QFontMetrics metrics(box->view()->font());
    EXPECT_GE(box->view()->viewport()->width(), metrics.horizontalAdvance(box->currentText()));
    box->hidePopup();
}
