// The preset window with very many presets: for files of 10,000, 30,000 and
// 100,000 presets (every key written, as the program saves them), the time
// from show() until the list is filled, the UI thread's longest stretch
// without its event loop meanwhile (a 5 ms timer; goal: under 100 ms), the
// reading alone (PresetStore::loadAll), and a save under a new name and the
// first row's delete through the window's buttons (each until the list is
// filled again). Prints one line per size.
//
//   QT_QPA_PLATFORM=offscreen equalizer_preset_bench [SIZES...]

#include "equalizer/PresetFile.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "equalizer/ui/PresetWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

void writePresets(const fs::path& path, int count) {
    std::ofstream out(path, std::ios::binary);
    out << "[EqPresets]\nCount=" << count << "\n";
    for (int k = 1; k <= count; ++k) {
        out << "[Preset" << k << "]\nName=Preset number " << k << "\n";
        for (int j = 1; j <= equalizer::kBandCount; ++j)
            out << "EQ" << j << "=" << (k + j) % 31 - 15 << "\n";
        out << "EQ11=" << k % 21 << "\n";
    }
}

// The longest gap between a 5 ms timer's ticks while `until` is false.
struct Run {
    double ms = 0;
    double longestGapMs = 0;
};

template <class Start, class Done>
Run measure(Start start, Done done) {
    QElapsedTimer clock, sinceTick;
    double longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    tick.start();
    clock.start();
    sinceTick.start();
    start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
    return Run{clock.nsecsElapsed() / 1e6, longest};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 30000, 100000};
    const fs::path dir =
        fs::temp_directory_path() /
        ("velmora-preset-bench-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(dir);
    std::printf("%8s %10s %12s %12s %12s %12s %12s %12s\n", "presets", "file MiB", "read ms",
                "open ms", "open gap ms", "save ms", "delete ms", "max gap ms");
    for (const int n : sizes) {
        const fs::path file = dir / "eqpreset.ini";
        writePresets(file, n);
        QElapsedTimer clock;
        clock.start();
        const std::size_t rows = equalizer::PresetStore(file).loadAll().size();
        const double readMs = clock.nsecsElapsed() / 1e6;
        if (rows != std::size_t(n)) {
            std::fprintf(stderr, "read %zu presets of %d\n", rows, n);
            return 1;
        }

        EqualizerWindow eq(ConfigReader(ProfileFile(), ScreenSize{1280, 1024}));
        PresetWindow presets(&eq, file);
        const Run open = measure([&] { presets.show(); },
                                 [&] { return !presets.busy() && presets.rowCount() == n; });
        presets.PresetName->setText("A new one");
        const Run save = measure([&] { QTest::mouseClick(presets.btnSave, Qt::LeftButton); },
                                 [&] { return !presets.busy() && presets.rowCount() == n + 1; });
        presets.selectRow(0);
        const Run remove = measure([&] { QTest::mouseClick(presets.btnDelete, Qt::LeftButton); },
                                   [&] { return !presets.busy() && presets.rowCount() == n; });
        if (presets.rowText(0) != "Preset number 2" || presets.rowText(n - 1) != "A new one") {
            std::fprintf(stderr, "the list is wrong after the delete\n");
            return 1;
        }
        std::printf("%8d %10.1f %12.1f %12.1f %12.1f %12.1f %12.1f %12.1f\n", n,
                    double(fs::file_size(file)) / (1024.0 * 1024.0), readMs, open.ms,
                    open.longestGapMs, save.ms, remove.ms,
                    std::max({open.longestGapMs, save.longestGapMs, remove.longestGapMs}));
        presets.hide();
    }
    fs::remove_all(dir);
    return 0;
}
