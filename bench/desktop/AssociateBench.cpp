// "Associate" with all 39 boxes ticked, into a fresh temporary XDG tree each
// run (desktop entry, mimeapps.list, MIME package, icon, then
// update-mime-database and update-desktop-database), and giving them all
// back; prints each run and the medians in ms.
// Usage: associate_bench ICON_FOLDER [RUNS]

#include "platform/DesktopAssociations.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace velmora::platform;

namespace {
// Times two calls on one association store per run: one that applies every extension and one that
// applies an empty choice to undo it. Each run gets its own temporary folder, so no run starts
// from files an earlier one left. The times collect in two lists, whose medians are printed after
// the last run.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Ten values give the mean of v[4] and v[5], nine give v[4]. The list must not be empty, which
    // the minimum of one run ensures.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: associate_bench ICON_FOLDER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    std::vector<double> on, off;
    for (int i = 0; i < runs; ++i) {
        // mkdtemp replaces the X characters in place, so the string must be writable, and the
        // folder's real name can be read from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "velmora-associate-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 1;
        const fs::path dir = pattern;
        DesktopAssociations store({dir / "data", dir / "config"}, "/usr/bin/velmora", argv[1]);
        ExtensionChoice all;
        all.fill(true);
        std::string error;
        const auto t0 = std::chrono::steady_clock::now();
        if (!store.apply(all, 0, &error)) {
            std::fprintf(stderr, "associate: %s\n", error.c_str());
            return 1;
        }
        // Ends the first measurement and starts the second. Printing and removing the folder come
        // after t2, so neither is timed.
        const auto t1 = std::chrono::steady_clock::now();
        if (!store.apply(ExtensionChoice{}, 0, &error)) {
            std::fprintf(stderr, "give back: %s\n", error.c_str());
            return 1;
        }
        const auto t2 = std::chrono::steady_clock::now();
        on.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        off.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        std::printf("run %2d: associate all %.1f ms, give all back %.1f ms\n", i + 1, on.back(),
                    off.back());
        fs::remove_all(dir);
    }
    std::printf("Associate with 39 boxes: median %.1f ms; unticked again: median %.1f ms (%d runs, "
                "databases refreshed included)\n",
                median(on), median(off), runs);
    return 0;
}
