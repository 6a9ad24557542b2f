#include "app/Startup.h"

#include "app/AppInstances.h"
#include "app/SplashScreen.h"
#include "app/TForm1.h"
#include "common/CommandLine.h"
#include "equalizer/ui/TEq.h"
#include "equalizer/ui/TFormPreset.h"
#include "options/ui/TForm2.h"
#include "platform/InstanceLock.h"
#include "playlist/ui/TPlaylist.h"
#include "tags/editor/TForm4.h"
#include "vis/ui/TVisualizer.h"

#include <QApplication>
#include <QMessageBox>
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
    // The windows are laid out in pixels for an 11-pixel interface font.
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QApplication::setFont(font);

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
    AppInstances windows;
    // Created in this order, each reading its settings as it is made; the
    // unique_ptrs are released in reverse order at the end of this function.
    auto form1 = std::make_unique<TForm1>(windows, args);
    windows.form1 = form1.get();
    const auto config = [&] {
        return ConfigReader::open(form1->configPath(), form1->screenSize());
    };
    auto playlist = std::make_unique<TPlaylist>(form1->appDir, config(), fileArguments(args));
    windows.playlist = playlist.get();
    auto eq = std::make_unique<TEq>(config());
    windows.eq = eq.get();
    auto visualizer = std::make_unique<TVisualizer>(config());
    windows.visualizer = visualizer.get();
    auto form2 = std::make_unique<TForm2>(config());
    windows.form2 = form2.get();
    auto form4 = std::make_unique<TForm4>(form1.get());
    windows.form4 = form4.get();
    auto formPreset = std::make_unique<TFormPreset>();
    windows.formPreset = formPreset.get();

    splash.reset();
    QObject::connect(form1.get(), &TForm1::closeAccepted, &application, &QApplication::quit);
    form1->show();
    const int result = QApplication::exec();

    // Every window created after the main window goes before it.
    formPreset.reset();
    form4.reset();
    form2.reset();
    visualizer.reset();
    eq.reset();
    playlist.reset();
    form1.reset();
    return result;
}

} // namespace velmora::app
