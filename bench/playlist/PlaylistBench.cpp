// playlist_bench [--root DIR]: the playlist core on 100,000 entries.
//   AddFolderTree      one walk of a 100,000-file tree, every file through AddFile
//   AddFolderTree36    the same tree walked once per extension (for contrast)
//   Read/Write Vpl, Pls, M3u   100,000-entry files through the program's readers and writers
//   Search             a query that matches only the last row, over 100,000 rows
// Then prints the resident memory with 100,000 entries loaded.

#include "BenchTree.h"
#include "platform/Memory.h"
#include "playlist/Extensions.h"
#include "playlist/FolderScan.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/Search.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace pl = velmora::playlist;

namespace {

// main sets both strings before the benchmarks run; the functions below read them as globals
// because a benchmark function receives only its State.
std::string gRoot = "/tmp/velmora-bench-playlist";
std::string gTree;

// The list is built by one folder walk on the first call and then shared by reference, so gTree
// must be set before anything calls this. Callers only read the list; a change made by one
// benchmark would carry over into the next.
pl::Playlist& treeList() {
    static pl::Playlist list = [] {
        pl::Playlist l;
        pl::scanFolderTree(gTree, true, [&](const std::string& p) {
            l.AddFile(p);
            return true;
        });
        return l;
    }();
    return list;
}

std::string fileFor(const char* ext) {
    return gRoot + "/list" + ext;
}

void AddFolderTree(benchmark::State& state) {
    for (auto _ : state) {
        pl::Playlist list;
        // A new list in each iteration keeps the entries from adding up, so the counter shows the
        // result of one walk.
        pl::addSortedPath(list, gTree, true);
        benchmark::DoNotOptimize(list.count());
        state.counters["entries"] = list.count();
    }
}
BENCHMARK(AddFolderTree)->Unit(benchmark::kMillisecond);

void AddFolderTree36(benchmark::State& state) {
    for (auto _ : state) {
        pl::Playlist list;
        // ScanFolder takes a single extension, so the whole tree is walked again for each entry of
        // PlayableExtensions, where AddFolderTree makes one call for them all.
        for (std::string_view ext : pl::PlayableExtensions)
            pl::ScanFolder(gTree, ext, true, [&](const std::string& p) {
                list.AddFile(p);
                return true;
            });
        state.counters["entries"] = list.count();
    }
}
BENCHMARK(AddFolderTree36)->Unit(benchmark::kMillisecond);

// Format picks the extension: 0 is .vpl, 1 is .pls and other values give .m3u. As a template
// parameter it makes each format a function of its own, which can be registered under its own name
// below.
template <int Format>
void Write(benchmark::State& state) {
    const char* ext = Format == 0 ? ".vpl" : Format == 1 ? ".pls" : ".m3u";
    for (auto _ : state)
        pl::WritePlaylistFile(treeList(), fileFor(ext));
    // The size is read once after the loop, from the file the last iteration left, so it costs no
    // measured time.
    state.counters["bytes"] = double(std::filesystem::file_size(fileFor(ext)));
}

template <int Format>
void Read(benchmark::State& state) {
    const char* ext = Format == 0 ? ".vpl" : Format == 1 ? ".pls" : ".m3u";
    // The input is written here, before the timed loop, so reading works even when a benchmark
    // filter leaves out the matching Write.
    pl::WritePlaylistFile(treeList(), fileFor(ext));
    for (auto _ : state) {
        pl::Playlist list;
        pl::ReadPlaylistFile(list, fileFor(ext));
        state.counters["entries"] = list.count();
    }
}
BENCHMARK(Write<0>)->Name("WriteVpl")->Unit(benchmark::kMillisecond);
BENCHMARK(Read<0>)->Name("ReadVpl")->Unit(benchmark::kMillisecond);
BENCHMARK(Write<1>)->Name("WritePls")->Unit(benchmark::kMillisecond);
BENCHMARK(Read<1>)->Name("ReadPls")->Unit(benchmark::kMillisecond);
BENCHMARK(Write<2>)->Name("WriteM3u")->Unit(benchmark::kMillisecond);
BENCHMARK(Read<2>)->Name("ReadM3u")->Unit(benchmark::kMillisecond);

void Search(benchmark::State& state) {
    pl::Playlist& list = treeList();
    // The query is taken from the last row's own text, and the search starts at row 0, so a hit
    // comes only after the whole list has been passed.
    const std::string last(pl::nameWithoutExt(list.rowText(list.count() - 1)));
    const std::string query = "n" + last;
    for (auto _ : state) {
        const int found = pl::SearchDown(list, query, 0, list.count() - 1);
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = list.count();
}
BENCHMARK(Search)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Stopping one short of argc guarantees that argv[i + 1] is a real argument. When --root is
    // given twice, the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--root") == 0) gRoot = argv[i + 1];
    std::filesystem::create_directories(gRoot);
    // The tree must be ready before the benchmarks run, since they walk gTree and treeList() fills
    // itself from it.
    gTree = velmora::bench::ensureTree(gRoot);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Resident memory with only the loaded list in this process.
    velmora::platform::trimMemory();
    const double before = double(velmora::platform::residentSetSize()) / 1e6;
    pl::Playlist list;
    // Written again here, so the memory figure does not depend on which benchmarks were selected.
    pl::WritePlaylistFile(treeList(), fileFor(".m3u"));
    pl::ReadPlaylistFile(list, fileFor(".m3u"));
    velmora::platform::trimMemory();
    const double after = double(velmora::platform::residentSetSize()) / 1e6;
    std::printf("resident with %d entries loaded: %.1f MB (%.1f MB for the list)\n", list.count(),
                after, after - before);
    return 0;
}
