#include "app/Startup.h"

#include "app/ProgramWindows.h"
#include "app/SplashScreen.h"
#include "app/TForm1.h"
#include "app/TerminationSignals.h"
#include "platform/InstanceLock.h"
#include "ui/InterfaceFont.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace velmora::app {
namespace {

// Start-up messages also go to standard error, for whoever started us from a terminal.
void tell(QMessageBox::Icon icon, const char* text) {
    std::fprintf(stderr, "velmora: %s\n", text);
    QMessageBox box(icon, "Velmora", text, QMessageBox::Ok);
    box.exec();
}

} // namespace

int runVelmora(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Velmora");
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows are laid out in pixels for the interface font.
    ui::installInterfaceFont();

    platform::InstanceLock lock;
    switch (lock.acquire("Velmora")) {
    case platform::InstanceLock::Result::Failed:
        std::fprintf(stderr, "velmora: %s\n", lock.error().c_str());
        tell(QMessageBox::Critical, "Error memory allocation.");
        return 1;
    case platform::InstanceLock::Result::AlreadyRunning:
        tell(QMessageBox::Information, "Velmora is already running");
        return 0;
    case platform::InstanceLock::Result::Acquired:
        break;
    }

    auto splash = std::make_unique<TSplashScreen>();
    QApplication::processEvents();
    splash->show();
    QApplication::processEvents();

    const std::vector<std::string> args(argv + 1, argv + argc);
    int result = 0;
    {
        ProgramWindows windows(args);
        splash.reset();
        if (!windows.created()) return 1;
        // Without an audio output the program ends as soon as its loop runs.
        if (windows.form1().terminateRequested)
            QTimer::singleShot(0, &application, &QApplication::quit);
        QObject::connect(&windows.form1(), &TForm1::closeAccepted, &application,
                         &QApplication::quit);
        windows.form1().show();
        // A termination signal closes the main window, so its close query saves.
        const TerminationSignals closeOnSignal([&windows] { windows.form1().close(); });
        result = QApplication::exec();
    }
    return result;
}

} // namespace velmora::app
