// session_autosave_bench [ROWS]: the real windows (offscreen) with a playlist
// of ROWS rows (100,000 by default), and what the background saves cost:
//  - the check that runs every second when nothing changed (the settings of
//    every window gathered and compared, the playlist's revision compared);
//  - the same check after a change: the settings written, or the playlist's
//    bytes gathered on the UI thread;
//  - the write of those bytes on the worker thread (temporary file, fsync,
//    rename), and the UI thread's longest pause while it runs.

#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "app/SessionAutosave.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/ui/PlaylistWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace velmora;
using clock_type = std::chrono::steady_clock;

namespace {

double microseconds(clock_type::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the event loop until the autosave reports a write, measuring the
// longest gap between two turns of a 1 ms timer meanwhile.
double waitForWrite(app::SessionAutosave& autosave, double* longestGapMs) {
    bool written = false;
    const QMetaObject::Connection done =
        QObject::connect(&autosave, &app::SessionAutosave::written, [&written] { written = true; });
    QElapsedTimer total, gap;
    total.start();
    gap.start();
    double longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
        // Results are taken at a check: checking every millisecond sees
        // the end of the write within one.
        autosave.checkNow();
    });
    tick.start();
    while (!written && total.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(done);
    *longestGapMs = longest;
    return double(total.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QApplication application(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "velmora-autosave-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        app::ProgramWindows windows({}, folder);
        app::SessionAutosave& autosave = *windows.autosave();
        playlist::Playlist& list = windows.instances().playlist->playlist();
        {
            playlist::UpdateGuard bulk(list);
            for (int i = 0; i < rows; ++i)
                list.AddFile("/home/someone/Music/Artist " + std::to_string(i / 1000) + "/Album " +
                             std::to_string(i / 12) + "/" + std::to_string(i % 12) +
                             " - A song of some length.mp3");
        }
        double gap = 0;
        autosave.checkNow();
        const double firstMs = waitForWrite(autosave, &gap);
        const auto vplBytes = std::filesystem::file_size(folder / "Playlist.vpl");

        // Nothing changed: the check every second.
        std::vector<double> idle;
        for (int i = 0; i < 2000; ++i) {
            const auto t0 = clock_type::now();
            autosave.checkNow();
            idle.push_back(microseconds(clock_type::now() - t0));
        }

        // A setting changed: gathered, compared and handed to the worker.
        std::vector<double> setting;
        for (int i = 0; i < 20; ++i) {
            windows.mainWindow().tbVolume->setValue(10 + i);
            const auto t0 = clock_type::now();
            autosave.checkNow();
            setting.push_back(microseconds(clock_type::now() - t0));
            waitForWrite(autosave, &gap);
        }

        // A row added: the playlist's bytes gathered on the UI thread, then written.
        std::vector<double> gather, write, gaps;
        for (int i = 0; i < 5; ++i) {
            list.AddFile("/home/someone/Music/new " + std::to_string(i) + ".mp3");
            const auto t0 = clock_type::now();
            autosave.checkNow();
            gather.push_back(microseconds(clock_type::now() - t0) / 1000);
            write.push_back(waitForWrite(autosave, &gap));
            gaps.push_back(gap);
        }
        std::printf("rows: %d, Playlist.vpl %.1f MB (first write %.0f ms)\n", rows,
                    double(vplBytes) / 1e6, firstMs);
        std::printf("check, nothing changed:     median %.1f us, max %.1f us\n", median(idle),
                    *std::max_element(idle.begin(), idle.end()));
        std::printf("check, a setting changed:   median %.1f us (the write off the UI thread)\n",
                    median(setting));
        std::printf(
            "check, a row added:         median %.1f ms on the UI thread (bytes gathered)\n",
            median(gather));
        std::printf("playlist write (worker):    median %.0f ms until written\n", median(write));
        std::printf(
            "UI thread's longest pause while the worker writes: median %.1f ms, max %.1f ms\n",
            median(gaps), *std::max_element(gaps.begin(), gaps.end()));
        windows.mainWindow().FormCloseQuery();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
