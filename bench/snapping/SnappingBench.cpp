// One pointer step of a drag among the program's four magnetic windows:
// the proposed place corrected by the snapping core, the cluster moved along.
//   * the main window dragging the playlist and the equalizer docked under
//     it, past the visualizer (the cluster snaps as a whole, clusters form
//     at every step);
//   * the playlist dragged alone past the other three.

#include "snapping/MagnetRegistry.h"

#include <benchmark/benchmark.h>

using namespace velmora::snapping;

namespace {

struct FourWindows {
    MagnetRegistry registry;
    MagnetId main, playlist, equalizer, visualizer;
    FourWindows() {
        static int owners[4];
        main = registry.create(&owners[0], true, programMagnetSettings(true));
        playlist = registry.create(&owners[1], false, programMagnetSettings(false));
        equalizer = registry.create(&owners[2], false, programMagnetSettings(false));
        visualizer = registry.create(&owners[3], false, programMagnetSettings(false));
        const std::pair<MagnetId, Rect> places[] = {
            {main, Rect::fromSize(100, 100, 400, 170)},
            {playlist, Rect::fromSize(100, 270, 400, 170)},
            {equalizer, Rect::fromSize(100, 440, 400, 170)},
            {visualizer, Rect::fromSize(900, 300, 400, 170)}};
        for (const auto& [id, place] : places) {
            registry.setBounds(id, place);
            registry.setActive(id, true);
        }
        registry.joinTouching(playlist);
        registry.joinTouching(equalizer);
        registry.onMemberMoved = [](MagnetId, const Rect& r) { benchmark::DoNotOptimize(r); };
    }
};

// Back and forth over 400 pixels, one pixel per step, so every step proposes
// a new place and some steps come within reach of the visualizer.
void drag(benchmark::State& state, bool mainWindow) {
    FourWindows w;
    const MagnetId moving = mainWindow ? w.main : w.playlist;
    w.registry.beginLoop(moving);
    Rect place = w.registry.bounds(moving);
    const int startX = place.left;
    int step = 0;
    for (auto _ : state) {
        const int x = startX + (step < 400 ? step : 800 - step);
        step = (step + 1) % 800;
        place = w.registry.propose(moving, place.movedTo({x, place.top}), false);
        benchmark::DoNotOptimize(place);
    }
    w.registry.endLoop(moving);
}

void BM_MainWindowDragsItsCluster(benchmark::State& state) {
    drag(state, true);
}
void BM_PlaylistDraggedAlone(benchmark::State& state) {
    drag(state, false);
}

} // namespace

BENCHMARK(BM_MainWindowDragsItsCluster);
BENCHMARK(BM_PlaylistDraggedAlone);
BENCHMARK_MAIN();
