// How long a global hot key takes from the X server to its action: the real
// program's windows on the display in $DISPLAY (bench/hotkeys/run.sh starts
// a private Xvfb), N presses of Ctrl+Alt+Y and Ctrl+Alt+H sent through XTest
// (xdotool). For each press: the X server's time when it made the key event
// (in the event) against the server's time right after the volume bar moved
// (read back with a property change on a window of our own: one round trip,
// measured and reported too). Both are the server's clock in milliseconds.
//   hotkey_latency [PRESSES]
// HOTKEY_BENCH_CONFIG, when set, is written as the program's config.ini
// first (to try other settings, such as a still title).

#include "app/HotKeys.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

namespace {

// The server's time now: a property change on our own window and its notify.
class ServerClock {
public:
    ServerClock() : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, 0, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }
    ~ServerClock() { xcb_disconnect(c_); }
    std::uint32_t now() {
        const char byte = 0;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                            8, 1, &byte);
        xcb_flush(c_);
        for (;;) {
            xcb_generic_event_t* e = xcb_wait_for_event(c_);
            if (!e) return 0;
            const bool property = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            const std::uint32_t t =
                property ? reinterpret_cast<xcb_property_notify_event_t*>(e)->time : 0;
            std::free(e);
            if (property) return t;
        }
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::atoi(argv[1]) : 200;
    QApplication application(argc, argv);
    QTemporaryDir folder;
    if (const char* config = std::getenv("HOTKEY_BENCH_CONFIG")) {
        QFile file(folder.filePath("config.ini"));
        if (file.open(QIODevice::WriteOnly)) file.write(config);
    }
    velmora::app::ProgramWindows windows({}, folder.path().toStdString());
    windows.mainWindow().show();
    ServerClock clock;
    std::vector<double> latencies, roundTrips;
    bool done = false;
    QObject::connect(&windows.bindings()->hotKeys(), &velmora::app::HotKeys::handled,
                     [&](velmora::platform::HotKeyAction, std::uint32_t time) {
                         const std::uint32_t now = clock.now();
                         latencies.push_back(double(now - time));
                         QElapsedTimer t;
                         t.start();
                         clock.now();
                         roundTrips.push_back(double(t.nsecsElapsed()) / 1e6);
                         done = true;
                     });
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < presses; ++i) {
        done = false;
        // Started, not waited for: the event loop runs while xdotool does.
        QProcess xdotool;
        xdotool.start("xdotool", {"key", i % 2 ? "ctrl+alt+h" : "ctrl+alt+y"});
        QElapsedTimer limit;
        limit.start();
        while (!done && limit.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        xdotool.waitForFinished();
    }
    if (latencies.empty()) {
        std::fprintf(stderr, "hotkey_latency: no press arrived\n");
        return 1;
    }
    std::printf("hot key to action: %zu of %d presses, median %.1f ms, p99 %.1f ms, max %.1f ms "
                "(server clock, 1 ms steps; the clock's own round trip: median %.3f ms)\n",
                latencies.size(), presses, percentile(latencies, 0.5), percentile(latencies, 0.99),
                percentile(latencies, 1.0), percentile(roundTrips, 0.5));
    return 0;
}
