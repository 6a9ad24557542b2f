/*
 * Measures the primary screen by starting a short-lived Qt GUI application, so it must run while
 * the process has no other application object.
 */
#include "tool/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

namespace velmora::tool {

ScreenSize primaryScreenSize() {
    // Qt chooses its platform while the application is constructed, so the variable is set before
    // that.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "velmora-tool";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect g = screen->geometry();
    return {g.width(), g.height()};
}

} // namespace velmora::tool
