// Start-up faults that must not lock the user out, messages that must be
// seen (never under the splash) and ending on a termination signal.

#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "app/SplashScreen.h"
#include "common/AtomicFile.h"
#include "common/ProfileFile.h"
#include "playlist/ui/PlaylistWindow.h"
#include "support/TempDir.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

struct Start {
    test::TempDir folder{"velmora-start"};
    std::vector<QString> shown;
    std::unique_ptr<app::ProgramWindows> windows;
    explicit Start(const std::string& config = {}) {
        if (!config.empty()) {
            EXPECT_TRUE(writeFileAtomically(folder / "config.ini", config));
        }
        ui::setMessagePresenter(
            [this](QMessageBox::Icon, const QString& m) { shown.push_back(m); });
        windows = std::make_unique<app::ProgramWindows>(std::vector<std::string>{}, folder.path());
    }
    ~Start() {
        windows.reset();
        ui::setMessagePresenter({});
        ui::resumeInteraction();
    }
    MainWindow& f() { return windows->mainWindow(); }
    ProfileFile config() const { return ProfileFile::load(folder / "config.ini"); }
};

// A driver that does not exist: no output and no capture can open.
struct NoSoundDriver {
    NoSoundDriver() { ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1); }
    ~NoSoundDriver() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// Files may grow to `bytes` at most while this lives: a write past it fails
// as on a full disk (EFBIG; the signal that would end the process is ignored).
struct FullDisk {
    rlimit old{};
    explicit FullDisk(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, SIG_DFL);
    }
};

} // namespace

TEST(StartUp, AStoredRateTheOutputRefusesFallsBackTo44100AndIsNotSavedAgain) {
    struct Case {
        const char* stored;
        std::uint32_t runs;
        const char* saved;
    };
    for (const Case c : {Case{"2147483647", 44100, "44100"}, Case{"-99999", 44100, "44100"},
                         Case{"500", 44100, "44100"}, Case{"48000", 48000, "48000"}}) {
        SCOPED_TRACE(c.stored);
        Start s(std::string("[Options]\nFrequency=") + c.stored + "\n");
        EXPECT_TRUE(s.shown.empty()) << s.shown.front().toStdString();
        EXPECT_FALSE(s.f().outputMissing);
        ASSERT_TRUE(s.windows->engine().isInitialised());
        EXPECT_EQ(s.windows->engine().outputRate(), c.runs);
        EXPECT_EQ(s.f().outputFreq, c.runs);
        ASSERT_TRUE(s.f().FormCloseQuery());
        EXPECT_EQ(s.config().readString("Options", "Frequency", ""), c.saved);
    }
}

TEST(StartUp, WithoutSoundOutputTheProgramRunsOnWithPlaybackOff) {
    NoSoundDriver driver;
    Start s("[Options]\nFrequency=48000\n");
    // Said once at start; the recorder stays quiet about its own device.
    EXPECT_EQ(s.shown, std::vector<QString>{"Initiallization failed"});
    EXPECT_TRUE(s.windows->created());
    EXPECT_TRUE(s.f().outputMissing);

    // Asking to play says it again and plays nothing, not even through the
    // system's media framework.
    test::TempDir media("velmora-start-media");
    ASSERT_TRUE(writeFileAtomically(media / "a.wav", std::string(64, 'x')));
    PlaylistWindow& pl = *s.windows->instances().playlist;
    pl.AddFile(QString::fromStdString((media / "a.wav").string()));
    EXPECT_EQ(pl.playlist().count(), 1); // the playlist works
    s.shown.clear();
    s.f().btnPlayClick();
    s.f().player().playRow(0);
    EXPECT_EQ(s.shown, (std::vector<QString>{"Initiallization failed", "Initiallization failed"}));
    EXPECT_EQ(s.f().player().channel(), 0u);
    EXPECT_FALSE(s.f().player().usingFallback());

    // The recorder is off and says why when pressed.
    EXPECT_EQ(s.f().btnRec->toolTip(), "Initiallization failed");
    EXPECT_FALSE(s.f().cbInputs->isEnabled());
    s.shown.clear();
    s.f().btnRecClick();
    EXPECT_EQ(s.shown, std::vector<QString>{"Initiallization failed"});
    EXPECT_EQ(s.f().recordChannel, 0u);
    EXPECT_TRUE(s.f().btnRec->isVisibleTo(&s.f()));

    // A device that is missing says nothing against the stored rate: it stays.
    ASSERT_TRUE(s.f().FormCloseQuery());
    EXPECT_EQ(s.config().readString("Options", "Frequency", ""), "48000");
}

TEST(StartUp, ATerminationWhileTheSettingsCannotBeSavedReportsOnStandardErrorAndEnds) {
    // The signal comes before the close, or while the error box of a close
    // by the user is open (nobody answers it).
    for (const bool duringTheBox : {false, true}) {
        SCOPED_TRACE(duringTheBox ? "while the box is open" : "before the close");
        Start s("[Playback]\nVolume=33\n");
        QSignalSpy accepted(&s.f(), &MainWindow::closeAccepted);
        s.f().tbVolume->setValue(90);
        {
            FullDisk full(200);
            // A person closing the window is told and the program stays.
            s.f().close();
            EXPECT_EQ(accepted.count(), 0);
            ASSERT_EQ(s.shown.size(), 1u);
            EXPECT_TRUE(s.shown[0].contains("config.ini")) << s.shown[0].toStdString();
            if (duringTheBox) {
                ui::setMessagePresenter([&](QMessageBox::Icon, const QString& m) {
                    s.shown.push_back(m);
                    ui::endInteraction();
                });
            } else {
                ui::endInteraction();
            }
            testing::internal::CaptureStderr();
            s.f().close();
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(accepted.count(), 1);
            EXPECT_FALSE(s.f().savedAtClose);
            EXPECT_NE(err.find("config.ini"), std::string::npos) << err;
            EXPECT_EQ(s.shown.size(), duringTheBox ? 2u : 1u);
        }
        EXPECT_EQ(s.config().readInteger("Playback", "Volume", 0), 33); // the old file is intact
    }
}

TEST(Messages, ABoxIsNeverShownUnderTheSplash) {
    SplashScreen splash;
    splash.show();
    QApplication::processEvents();
    bool splashHidden = false;
    QString boxText;
    QTimer::singleShot(50, [&] {
        splashHidden = !splash.isVisible();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->accept();
        }
    });
    ui::showMessage(QMessageBox::Information, "Initiallization failed");
    EXPECT_TRUE(splashHidden);
    EXPECT_EQ(boxText, "Initiallization failed");
}

TEST(Messages, EndingTheInteractionClosesOpenDialogsAndLaterMessagesGoToStandardError) {
    // A message box, and a file dialog opened above it, both waiting for a person.
    int dialogResult = -1;
    QTimer::singleShot(50, [&] {
        QTimer::singleShot(50, [] { ui::endInteraction(); });
        QFileDialog d(nullptr, "Save Recorded");
        d.setOption(QFileDialog::DontUseNativeDialog);
        dialogResult = d.exec();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.start(5000);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    ui::showMessage(QMessageBox::Critical, "Cannot start default recording device!");
    EXPECT_TRUE(watchdog.isActive()); // closed by the end, not by the watchdog
    EXPECT_EQ(dialogResult, QDialog::Rejected);

    std::vector<QString> presented;
    ui::setMessagePresenter([&](QMessageBox::Icon, const QString& m) { presented.push_back(m); });
    testing::internal::CaptureStderr();
    ui::showMessage(QMessageBox::Critical, "Cannot write config.ini");
    const std::string err = testing::internal::GetCapturedStderr();
    ui::setMessagePresenter({});
    ui::resumeInteraction();
    EXPECT_TRUE(presented.empty());
    EXPECT_EQ(err, "velmora: Cannot write config.ini\n");
}
