#include "snapping/MagnetRegistry.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace velmora::snapping;

namespace {

// The program's four windows as magnets: the main window and three others,
// each 400 x 170 unless placed otherwise, all active in this order.
struct Windows {
    MagnetRegistry registry;
    MagnetId main, playlist, equalizer, visualizer;
    std::map<MagnetId, Rect> movedAlong; // what onMemberMoved reported, last place each

    Windows(Rect mainAt, Rect playlistAt, Rect equalizerAt, Rect visualizerAt) {
        static int owners[4];
        main = registry.create(&owners[0], true, programMagnetSettings(true));
        playlist = registry.create(&owners[1], false, programMagnetSettings(false));
        equalizer = registry.create(&owners[2], false, programMagnetSettings(false));
        visualizer = registry.create(&owners[3], false, programMagnetSettings(false));
        const std::pair<MagnetId, Rect> places[] = {{main, mainAt},
                                                    {playlist, playlistAt},
                                                    {equalizer, equalizerAt},
                                                    {visualizer, visualizerAt}};
        for (const auto& [id, place] : places) {
            registry.setBounds(id, place);
            registry.setActive(id, true);
        }
        registry.onMemberMoved = [this](MagnetId id, const Rect& r) { movedAlong[id] = r; };
    }

    // A whole drag: the loop, each proposed corner in turn, the release.
    Rect drag(MagnetId id, std::vector<Point> corners, bool ctrl = false) {
        registry.beginLoop(id);
        Rect place = registry.bounds(id);
        for (Point corner : corners)
            place = registry.propose(id, place.movedTo(corner), ctrl);
        registry.endLoop(id);
        return place;
    }
    std::vector<MagnetId> cluster(MagnetId id) {
        std::vector<MagnetId> c = registry.cluster(id);
        std::sort(c.begin(), c.end());
        return c;
    }
};

Rect at(int x, int y, int w = 400, int h = 170) {
    return Rect::fromSize(x, y, w, h);
}

} // namespace

TEST(MagnetRegistry, DockedPlaylistFollowsTheMainWindowInTheSameStep) {
    Windows w(at(100, 100), at(700, 100), at(100, 600), at(900, 600));
    // Dragged to 15 pixels right of the main window's right edge: flush.
    EXPECT_EQ(w.drag(w.playlist, {{650, 104}, {580, 104}, {515, 104}}), at(500, 100));
    EXPECT_EQ(w.cluster(w.main), (std::vector<MagnetId>{w.main, w.playlist}));
    EXPECT_EQ(w.cluster(w.playlist), (std::vector<MagnetId>{w.main, w.playlist}));

    // The main window drags it along: after every step the playlist sits at
    // the main window's place + 400, no step behind.
    w.registry.beginLoop(w.main);
    for (Point corner : {Point{110, 100}, Point{150, 130}, Point{200, 200}}) {
        const Rect mainNow = w.registry.propose(w.main, at(corner.x, corner.y), false);
        EXPECT_EQ(mainNow, at(corner.x, corner.y));
        EXPECT_EQ(w.movedAlong.at(w.playlist), at(corner.x + 400, corner.y));
        EXPECT_EQ(w.registry.bounds(w.playlist), at(corner.x + 400, corner.y));
    }
    w.registry.endLoop(w.main);
    EXPECT_EQ(w.cluster(w.main), (std::vector<MagnetId>{w.main, w.playlist}));
}

TEST(MagnetRegistry, DraggingAwayOrHoldingCtrlDetaches) {
    Windows w(at(100, 100), at(500, 100), at(100, 600), at(900, 600));
    w.registry.joinTouching(w.playlist);
    ASSERT_EQ(w.cluster(w.main).size(), 2u);

    // Dragged away: apart, and the main window stays where it is.
    EXPECT_EQ(w.drag(w.playlist, {{560, 150}, {620, 300}}), at(620, 300));
    EXPECT_EQ(w.cluster(w.main), (std::vector<MagnetId>{w.main}));
    EXPECT_EQ(w.cluster(w.playlist), (std::vector<MagnetId>{w.playlist}));
    EXPECT_EQ(w.registry.bounds(w.main), at(100, 100));

    // With Ctrl held nothing snaps (515 would snap to 500) and no cluster forms.
    EXPECT_EQ(w.drag(w.playlist, {{515, 104}}, true), at(515, 104));
    EXPECT_EQ(w.cluster(w.main), (std::vector<MagnetId>{w.main}));

    // The main window with Ctrl leaves its cluster and moves alone.
    EXPECT_EQ(w.drag(w.playlist, {{505, 100}}), at(500, 100));
    ASSERT_EQ(w.cluster(w.main).size(), 2u);
    w.movedAlong.clear();
    EXPECT_EQ(w.drag(w.main, {{80, 60}}, true), at(80, 60));
    EXPECT_TRUE(w.movedAlong.empty());
    EXPECT_EQ(w.registry.bounds(w.playlist), at(500, 100));
    EXPECT_EQ(w.cluster(w.main), (std::vector<MagnetId>{w.main}));
}

TEST(MagnetRegistry, AMovingClusterSnapsAsAWholeAndGathersWhatItTouches) {
    // The playlist docked right of the main window; the visualizer further
    // right, 110 pixels past the playlist's right edge (900).
    Windows w(at(100, 100), at(500, 100), at(100, 600), at(1010, 100));
    w.registry.joinTouching(w.playlist);
    // Moving the main window by 95 brings the playlist's right edge 15
    // pixels from the visualizer: the playlist snaps onto it and the main
    // window follows the correction.
    w.registry.beginLoop(w.main);
    EXPECT_EQ(w.registry.propose(w.main, at(195, 100), false), at(210, 100));
    EXPECT_EQ(w.registry.bounds(w.playlist), at(610, 100));
    // The main window forms clusters while it moves: the visualizer joined.
    EXPECT_EQ(w.cluster(w.main), (std::vector<MagnetId>{w.main, w.playlist, w.visualizer}));
    w.registry.endLoop(w.main);
}

TEST(MagnetRegistry, ResizesSnapTheDraggedEdgeAndStepTheSize) {
    Windows w(at(100, 100), at(100, 400), at(-310, 400), at(600, 400));
    const auto resize = [&w](Rect proposed) {
        w.registry.beginLoop(w.playlist);
        const Rect r = w.registry.propose(w.playlist, proposed, false);
        w.registry.endLoop(w.playlist);
        return r;
    };
    // The right edge dragged to 10 pixels short of the visualizer's left edge
    // ends on it (width 500).
    EXPECT_EQ(resize({100, 400, 590, 570}), (Rect{100, 400, 600, 570}));
    w.registry.setBounds(w.playlist, at(100, 400));
    // The left edge dragged to 5 pixels right of the equalizer's right edge
    // (90) ends on it; the right edge stays.
    EXPECT_EQ(resize({95, 400, 500, 570}), (Rect{90, 400, 500, 570}));

    // Far from everything: sizes in steps of 10, never below 400 x 170.
    Windows far(at(0, 0), at(2000, 2000), at(5000, 0), at(0, 5000));
    const auto resizeFar = [&far](int width, int height) {
        far.registry.beginLoop(far.playlist);
        const Rect r = far.registry.propose(far.playlist, at(2000, 2000, width, height), false);
        far.registry.endLoop(far.playlist);
        far.registry.setBounds(far.playlist, at(2000, 2000));
        return std::pair{r.width(), r.height()};
    };
    EXPECT_EQ(resizeFar(401, 171), (std::pair{400, 170}));
    EXPECT_EQ(resizeFar(455, 236), (std::pair{460, 240}));
    EXPECT_EQ(resizeFar(445, 245), (std::pair{440, 240}));
    EXPECT_EQ(resizeFar(250, 90), (std::pair{400, 170}));
}

TEST(MagnetRegistry, ResizingLeavesTheClusterUntilTheRelease) {
    Windows w(at(100, 100), at(100, 270), at(100, 600), at(900, 600));
    w.registry.joinTouching(w.playlist);
    ASSERT_EQ(w.cluster(w.main).size(), 2u);
    w.registry.beginLoop(w.playlist);
    w.registry.propose(w.playlist, at(100, 270, 400, 250), false);
    EXPECT_EQ(w.cluster(w.main), (std::vector<MagnetId>{w.main}));
    // Still docked under the main window when released: a cluster again.
    w.registry.endLoop(w.playlist);
    EXPECT_EQ(w.cluster(w.main), (std::vector<MagnetId>{w.main, w.playlist}));
}

// A chain main - playlist - equalizer, one below the other: when the middle
// one leaves (hidden), the two ends no longer touch and part; a window that
// is switched off is never moved along.
TEST(MagnetRegistry, AChainBreaksWhenItsMiddleLeaves) {
    Windows w(at(0, 0), at(0, 170), at(0, 340), at(1000, 0));
    w.registry.joinTouching(w.playlist);
    w.registry.joinTouching(w.equalizer);
    const std::vector<MagnetId> three{w.main, w.playlist, w.equalizer};
    EXPECT_EQ(w.cluster(w.main), three);
    EXPECT_EQ(w.cluster(w.equalizer), three);

    w.registry.setActive(w.playlist, false);
    EXPECT_EQ(w.cluster(w.main), (std::vector<MagnetId>{w.main}));
    EXPECT_EQ(w.cluster(w.equalizer), (std::vector<MagnetId>{w.equalizer}));
    EXPECT_EQ(w.cluster(w.playlist), (std::vector<MagnetId>{w.playlist}));
    w.movedAlong.clear();
    w.drag(w.main, {{0, 500}});
    EXPECT_TRUE(w.movedAlong.empty());

    // An L: the visualizer touches the main window, the equalizer touches
    // the playlist only; the playlist leaving keeps main + visualizer.
    Windows l(at(0, 0), at(0, 170), at(0, 340), at(400, 0));
    l.registry.joinTouching(l.visualizer);
    l.registry.joinTouching(l.playlist);
    l.registry.joinTouching(l.equalizer);
    ASSERT_EQ(l.cluster(l.main).size(), 4u);
    l.drag(l.playlist, {{800, 800}});
    EXPECT_EQ(l.cluster(l.main), (std::vector<MagnetId>{l.main, l.visualizer}));
    EXPECT_EQ(l.cluster(l.equalizer), (std::vector<MagnetId>{l.equalizer}));
}

TEST(MagnetRegistry, OneMagnetPerWindowAndTheErrorTexts) {
    MagnetRegistry registry;
    int owner = 0;
    std::string error;
    EXPECT_GE(registry.create(&owner, false, {}, &error), 0);
    EXPECT_EQ(registry.create(&owner, false, {}, &error), -1);
    EXPECT_EQ(error, "Magnet can occur only once in a window");
    EXPECT_EQ(MagnetRegistry::ownerMustBeWindowError(), "Magnet.Owner must be a top-level window");
    // The defaults of a new magnet.
    const MagnetSettings d;
    EXPECT_TRUE(d.autoSnap && d.enableClustering && d.clusterSnapping && !d.immediateCluster);
    EXPECT_EQ(d.range, 15);
    EXPECT_EQ(d.snapOptions, unsigned(SnapInScreen | SnapMagnet));
}

TEST(MagnetRegistry, InScreenHoldsTheWindowInItsWorkArea) {
    MagnetRegistry registry;
    int owner = 0;
    MagnetSettings settings;
    settings.snapOptions = SnapInScreen;
    const MagnetId id = registry.create(&owner, false, settings);
    registry.setWorkAreas({{0, 0, 1024, 768}});
    registry.setBounds(id, at(300, 300));
    registry.setActive(id, true);
    registry.beginLoop(id);
    EXPECT_EQ(registry.propose(id, at(10, 700), false), at(0, 598));
    registry.endLoop(id);
}
