// playlist_window_load [--root DIR]: the real playlist window (offscreen)
// opening a 100,000-entry M3U, drawing its first screen and scrolling
// through the list a screen at a time for 1,000 screens; prints the times and
// the process's resident memory afterwards.

#include "BenchTree.h"
#include "platform/Memory.h"
#include "playlist/FolderScan.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/ui/PlaylistListBox.h"
#include "playlist/ui/PlaylistWindow.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace pl = velmora::playlist;

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string root = "/tmp/velmora-bench-playlist";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--root") == 0) root = argv[i + 1];
    std::filesystem::create_directories(root);
    const std::string tree = velmora::bench::ensureTree(root);
    const std::string m3u = root + "/window.m3u";
    {
        // This list lives only in the inner block. It is destroyed before the window is made, so
        // its entries are not held while memory is measured.
        pl::Playlist list;
        pl::addSortedPath(list, tree, true);
        pl::WritePlaylistFile(list, m3u);
    }
    const std::filesystem::path appDir = root + "/app";
    std::filesystem::create_directories(appDir);
    // A list left in the window's folder by an earlier run is deleted, so that each run starts
    // from the same state.
    std::filesystem::remove(appDir / "Playlist.vpl");

    QApplication app(argc, argv);
    // The settings are parsed from text in memory, so the window gets the same size and row format
    // in each run without a config file on disk.
    velmora::ConfigReader config(velmora::ProfileFile::parse("[Playlist]\nVisible=1\nWidth=400\n"
                                                             "Height=600\nFormat=2\n"),
                                 {1280, 1024});
    PlaylistWindow window(appDir, config, {});
    window.show();
    // The events posted by show() are handled here, before the clock starts.
    QApplication::processEvents();

    using clock = std::chrono::steady_clock;
    const auto ms = [](clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    velmora::platform::trimMemory();
    // Read with the empty window already shown, so the window's own memory is part of the earlier
    // figure.
    const double before = double(velmora::platform::residentSetSize()) / 1e6;
    const auto t0 = clock::now();
    window.openPlaylistChosen(QString::fromStdString(m3u));
    // repaint() draws before it returns, where update() would only queue a paint, so t1 includes
    // the drawing of the first screen.
    window.lbPlaylist->viewport()->repaint();
    const auto t1 = clock::now();
    const int rows = window.lbPlaylist->visibleRows();
    for (int screen = 0; screen < 1000; ++screen) {
        // The step is a fixed 97 rows, whatever number is visible. The last top row is 999 * 97 =
        // 96,903, still inside a list of 100,000, so the scroll does not run into the end.
        window.lbPlaylist->setTopRow(screen * 97);
        window.lbPlaylist->viewport()->repaint();
    }
    const auto t2 = clock::now();
    std::printf("window: opened %d entries and drew the first screen in %.0f ms\n",
                window.playlist().count(), ms(t1 - t0));
    std::printf("window: 1000 screens of %d rows drawn (artist and title read for each) in "
                "%.0f ms, %.2f ms a screen\n",
                rows, ms(t2 - t1), ms(t2 - t1) / 1000);
    velmora::platform::trimMemory();
    const double after = double(velmora::platform::residentSetSize()) / 1e6;
    std::printf("window: resident %.1f MB (%.1f MB before the list was opened)\n", after, before);
    return 0;
}
