// What a running visualisation plug-in costs, in the real visualizer window
// (offscreen Qt) while the player plays a generated song on SDL's dummy
// output:
//   - frames a second delivered and CPU of one core used by the plug-in
//     (the process's CPU with the plug-in minus the same playback without
//     it; the render thread and Mesa's llvmpipe threads also on their own);
//   - the longest gap of a 33 ms timer on the window thread meanwhile (the
//     main window's motion timer runs at that period);
//   - resident memory without and with the plug-in, and how long stopping
//     it held the window thread;
//   - projectM at 400 x 170 on each kind of GL context: Qt's where the
//     platform offers it (run under X: bench/vis_plugins/run-gl.sh) and
//     EGL's surfaceless one.
// Prints figures; it passes or fails nothing.
//   vis_plugin_bench [SECONDS]   (default 6 s per run; offscreen Qt unless
//   QT_QPA_PLATFORM says otherwise)
#include "audio/Fixtures.h"
#include "options/ui/VisualizerPage.h"
#include "player/Player.h"
#include "playlist/Playlist.h"
#include "vis/plugins/LibvisualHost.h"
#include "vis/plugins/ProjectMHost.h"
#include "vis/plugins/QtGlContext.h"
#include "vis/ui/VisualizerWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace velmora;
using namespace velmora::vis::plugins;
namespace fs = std::filesystem;

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds of this process's threads whose name starts with prefix.
double threadCpuSeconds(const std::string& prefix) {
    double ticks = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind(prefix, 0) != 0) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // Fields after the name in parentheses; utime and stime are 14 and 15.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 15 && rest >> field; ++i)
            if (i >= 14) ticks += std::stod(field);
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void writeTone(const std::string& path, double seconds) {
    constexpr std::uint32_t kRate = 44100;
    // A chord whose loudness swells, so the pictures move.
    audio::test::writeWav(
        path, kRate, 2, std::uint64_t(seconds * kRate), [](std::uint64_t frame, unsigned) {
            const double t = double(frame) / kRate;
            const double swell = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.5 * t);
            return float(swell * (0.4 * std::sin(2 * std::numbers::pi * 220 * t) +
                                  0.3 * std::sin(2 * std::numbers::pi * 554 * t) +
                                  0.2 * std::sin(2 * std::numbers::pi * 1318 * t)));
        });
}

struct Figures {
    double seconds = 0;
    double frames = 0;
    double processCpu = 0;
    double renderCpu = 0;
    double llvmpipeCpu = 0;
    double longestGapMs = 0;
    double residentMb = 0;
};

// Runs the event loop for `seconds` with a 33 ms timer, measuring.
Figures measure(double seconds, VisualizerWindow* window) {
    Figures f;
    const std::uint64_t frames0 = window ? window->runner().frames() : 0;
    const double cpu0 = processCpuSeconds();
    const double render0 = threadCpuSeconds("vis-render");
    const double lp0 = threadCpuSeconds("llvmpipe");
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last) f.longestGapMs = std::max(f.longestGapMs, double(now - last) / 1e6);
        last = now;
    });
    timer.start(33);
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    f.seconds = double(clock.nsecsElapsed()) / 1e9;
    f.frames = double((window ? window->runner().frames() : 0) - frames0);
    f.processCpu = processCpuSeconds() - cpu0;
    f.renderCpu = threadCpuSeconds("vis-render") - render0;
    f.llvmpipeCpu = threadCpuSeconds("llvmpipe") - lp0;
    f.residentMb = residentMb();
    return f;
}

void print(const char* name, const Figures& f, const Figures& idle) {
    const double pluginCpu = (f.processCpu - idle.processCpu * f.seconds / idle.seconds);
    std::printf("%-28s %6.1f fps  plug-in %5.1f %% of a core (render thread %5.1f %%, llvmpipe "
                "%5.1f %%)  longest 33 ms timer gap %5.1f ms  resident %6.1f MB\n",
                name, f.frames / f.seconds, 100.0 * pluginCpu / f.seconds,
                100.0 * f.renderCpu / f.seconds, 100.0 * f.llvmpipeCpu / f.seconds, f.longestGapMs,
                f.residentMb);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 6.0;
    QApplication app(argc, argv);
    const fs::path work =
        fs::temp_directory_path() / ("velmora-vis-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string song = (work / "chord.wav").string();
    writeTone(song, 12 * seconds + 30); // longer than every run with its loading

    audio::Engine engine;
    if (!engine.init(-1, 44100)) {
        std::fprintf(stderr, "vis_plugin_bench: no audio output\n");
        return 1;
    }
    {
        playlist::Playlist list;
        player::Player player(engine, "fakesink sync=true");
        player.setPlaylist(&list);
        list.AddEntry(song, "Chord", 0, ".wav", "Bench");
        player.playRow(0);

        const ConfigReader config(ProfileFile::parse("[VisGen]\nVisible=1\n"), {1280, 1024});
        VisualizerWindow window(config, &player);
        window.show();
        const Figures idle = measure(seconds, &window);
        std::printf("%-28s %6s      %5s                                           longest 33 ms "
                    "timer gap %5.1f ms  resident %6.1f MB\n",
                    "no plug-in (playing)", "-", "-", idle.longestGapMs, idle.residentMb);

        const auto run = [&](const char* name, std::shared_ptr<const PluginKind> kind,
                             PluginEntry entry, QSize size) {
            window.showNormal();
            window.resize(size.width(),
                          size.height() + window.panel()->y() +
                              (window.height() - window.panel()->height() - window.panel()->y()));
            window.setChoice(kind, entry, 0);
            window.StartPlugin();
            // Loading is not measured: wait for the first frames.
            QElapsedTimer wait;
            wait.start();
            while (window.runner().frames() < 5 && wait.elapsed() < 20000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::string label = std::string(name) + " " + std::to_string(window.panel()->width()) +
                                "x" + std::to_string(window.panel()->height());
            // "[Qt]": the running plug-in draws on Qt's GL context (else on
            // EGL's, or without GL).
            if (QtGlContext::liveContexts() > 0) label += " [Qt]";
            print(label.c_str(), measure(seconds, &window), idle);
            // The window thread waits for the stop (at most the runner's limit).
            QElapsedTimer stopping;
            stopping.start();
            window.StopPlugin();
            std::printf("%-28s stop held the window thread %.1f ms\n", "",
                        double(stopping.nsecsElapsed()) / 1e6);
        };
        auto projectM = std::make_shared<ProjectMKind>(
            std::vector<fs::path>{ProjectMKind::systemPresetFolder()});
        const PluginEntry stock{
            "presets_stock", ProjectMKind::systemPresetFolder() / "presets_stock", {}};
        run("projectM presets_stock", projectM, stock, {400, 170});
        run("projectM presets_stock", projectM, stock, {640, 480});
        auto libvisual = std::make_shared<LibvisualKind>();
        run("libvisual lv_analyzer", libvisual, {"analyzer", {}, "lv_analyzer"}, {400, 170});
        run("libvisual infinite", libvisual, {"infinite", {}, "infinite"}, {400, 170});
        run("libvisual nastyfft (GL)", libvisual, {"nastyfft", {}, "nastyfft"}, {400, 170});

        // The same projectM run on each kind of GL context.
        if (qtOpenGlAvailable()) {
            run("projectM on Qt's GL", projectM, stock, {400, 170});
            setGlContextMaker(nullptr);
            run("projectM on EGL", projectM, stock, {400, 170});
            installQtGlContexts();
        } else {
            std::printf("projectM on Qt's GL: Qt's %s platform offers no OpenGL "
                        "(bench/vis_plugins/run-gl.sh runs this under Xvfb)\n",
                        qPrintable(QGuiApplication::platformName()));
            run("projectM on EGL", projectM, stock, {400, 170});
        }
        player.release();
    }
    engine.free();
    fs::remove_all(work);
    return 0;
}
