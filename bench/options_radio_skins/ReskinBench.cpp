// How long a re-skin of the whole program takes: the seven windows are
// created and shown (offscreen), then the skin changes between the built-in
// skin and the shipped light skin, and the hue moves, 20 times each. Each
// figure includes the style sheet's re-polish of every widget and the
// layouts and paints it posts. Prints the median and the worst, in ms, and
// the median of the main thread's CPU time.
//   QT_QPA_PLATFORM=offscreen options_reskin_bench SOURCE_DIR

#include "app/AppInstances.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "equalizer/ui/PresetWindow.h"
#include "options/skins/SkinList.h"
#include "options/ui/ColorOptionsPage.h"
#include "options/ui/OptionsWindow.h"
#include "options/ui/SkinManager.h"
#include "playlist/ui/PlaylistWindow.h"
#include "tags/editor/TagEditorWindow.h"
#include "vis/ui/VisualizerWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The main thread's own CPU time: on a shared machine the wall time also
// counts the waits for a core, the CPU time only the work of the re-skin.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void report(const char* what, const std::function<void(int)>& step) {
    std::vector<double> ms, cpu;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = threadCpuMs();
        step(round);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        cpu.push_back(threadCpuMs() - cpu0);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("%-34s median %7.2f ms   worst %7.2f ms   CPU median %7.2f ms\n", what, median(ms),
                *std::max_element(ms.begin(), ms.end()), median(cpu));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR\n", argv[0]);
        return 2;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    const fs::path folder = fs::temp_directory_path() / "velmora-reskin-bench";
    fs::remove_all(folder);
    fs::create_directories(folder / "Skins");
    fs::copy(fs::path(argv[1]) / "resources/skins/Light", folder / "Skins/Light");
    {
        velmora::app::ProgramWindows windows({}, folder);
        velmora::app::AppInstances& w = windows.instances();
        for (QWidget* window :
             std::initializer_list<QWidget*>{w.mainWindow, w.playlist, w.equalizer, w.visualizer,
                                             w.options, w.tagEditor, w.presetWindow})
            if (window) window->show();
        QCoreApplication::processEvents();
        velmora::options::SkinManager& skins = w.options->colorOptionsPage()->skinManager();
        int widgets = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) widgets += int(top->findChildren<QWidget*>().size()) + 1;
        std::printf("seven windows shown, %d widgets\n", widgets);
        report("skin change (built-in <-> light)", [&](int round) {
            skins.setSkinName(round % 2 ? velmora::options::skins::kBuiltInStoredName : "Light");
        });
        report("hue change", [&](int round) { skins.setHue(round % 2 ? 0 : 120); });
        report("saturation change", [&](int round) { skins.setSaturation(round % 2 ? 0 : 128); });
    }
    fs::remove_all(folder);
    return 0;
}
