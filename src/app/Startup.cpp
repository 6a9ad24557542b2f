#include "app/Startup.h"

#include "app/DesktopServices.h"
#include "app/HandOver.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "app/SplashScreen.h"
#include "app/TerminationSignals.h"
#include "common/CommandLine.h"
#include "platform/InstanceLock.h"
#include "ui/InterfaceFont.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

namespace velmora::app {
namespace {

// Start-up messages also go to standard error, for whoever started us from a terminal.
void tell(QMessageBox::Icon icon, const char* text) {
    if (ui::interactionEnded()) {
        ui::showMessage(icon, text); // standard error only
        return;
    }
    std::fprintf(stderr, "velmora: %s\n", text);
    ui::showMessage(icon, text);
}

} // namespace

int runVelmora(int argc, char** argv) {
    platform::InstanceLock lock;
    const platform::InstanceLock::Result locked = lock.acquire("Velmora");
    // Files opened while the player runs go to the running copy, which plays
    // them; this copy then ends without a word, before it has set up any of
    // its own toolkit.
    if (locked == platform::InstanceLock::Result::AlreadyRunning) {
        const std::vector<std::string> early(argv + 1, argv + argc);
        if (!fileArguments(early).empty() &&
            sendToRunningCopy(handOverSocketPath(lock.path().parent_path()), early, 5000))
            return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("Velmora");
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows are laid out in pixels for the interface font.
    ui::installInterfaceFont();

    // A termination signal (a session logging out, Ctrl+C) ends the program
    // at any point: an open message box or dialog closes, and once the
    // windows exist the main window's close query saves the playlist and
    // the settings. The handler only sets this and queues the close.
    bool terminating = false;
    MainWindow* running = nullptr;
    const TerminationSignals onSignal([&terminating, &running] {
        terminating = true;
        ui::endInteraction();
        if (running)
            QMetaObject::invokeMethod(
                running, [running] { running->close(); }, Qt::QueuedConnection);
    });

    const std::vector<std::string> args(argv + 1, argv + argc);
    switch (locked) {
    case platform::InstanceLock::Result::Failed:
        if (lock.failure() == platform::InstanceLock::Failure::Resources) {
            // The system has no memory, descriptors or locks left.
            std::fprintf(stderr, "velmora: %s\n", lock.error().c_str());
            tell(QMessageBox::Critical, "Error memory allocation.");
        } else {
            // A folder or file in the way: the message names it and why.
            const std::string text = "Velmora cannot start: " + lock.error() + ".";
            tell(QMessageBox::Critical, text.c_str());
        }
        return 1;
    case platform::InstanceLock::Result::AlreadyRunning:
        tell(QMessageBox::Information, "Velmora is already running");
        return 0;
    case platform::InstanceLock::Result::Acquired:
        if (!lock.notice().empty()) std::fprintf(stderr, "velmora: %s\n", lock.notice().c_str());
        break;
    }

    auto splash = std::make_unique<SplashScreen>();
    QApplication::processEvents();
    splash->show();
    QApplication::processEvents();

    int result = 0;
    {
        ProgramWindows windows(args);
        splash.reset();
        if (!windows.created()) return 1;
        DesktopServices desktop(windows, lock.path().parent_path());
        MainWindow& mainWindow = windows.mainWindow();
        // exit(), not quit(): quit() first asks every window to close, and a
        // window that only hides on a close (the tag editor) would cancel it,
        // leaving the program running with its main window gone.
        QObject::connect(&mainWindow, &MainWindow::closeAccepted, &application,
                         [] { QCoreApplication::exit(0); });
        if (terminating) {
            // Told to end while the windows were made (a start-up box was open).
            mainWindow.close();
        } else {
            mainWindow.show();
            running = &mainWindow;
            result = QApplication::exec();
            running = nullptr;
        }
        // Settings that could not be saved on the way out are a failed exit.
        if (!mainWindow.savedAtClose && result == 0) result = 1;
    }
    return result;
}

} // namespace velmora::app
