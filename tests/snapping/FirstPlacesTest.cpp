#include "snapping/FirstPlaces.h"

#include <gtest/gtest.h>

using namespace velmora::snapping;

namespace {
const Size kWindow{400, 170};
}

TEST(FirstPlaces, DockedBelowAndBesideTheMainWindow) {
    // The main window centred on 1280 x 1024 as at a first start.
    const FirstPlaceResult r = firstPlaces(
        {{0, 0, 1280, 1024}, Rect::fromSize(440, 427, 400, 170), kWindow, kWindow, kWindow});
    EXPECT_EQ(r.playlist, Rect::fromSize(440, 597, 400, 170));
    EXPECT_EQ(r.equalizer, Rect::fromSize(440, 767, 400, 170));
    EXPECT_EQ(r.visualizer, Rect::fromSize(840, 427, 400, 170));
}

TEST(FirstPlaces, AboveOrBesideOnTheLeftWhereTheScreenEnds) {
    // 1024 x 768: the equalizer no longer fits below the playlist and goes
    // above the main window; the visualizer fits on neither side and goes to
    // the top right corner, clear of the main window (it hides a corner of
    // the equalizer only).
    const FirstPlaceResult r = firstPlaces(
        {{0, 0, 1024, 768}, Rect::fromSize(312, 299, 400, 170), kWindow, kWindow, kWindow});
    EXPECT_EQ(r.playlist, Rect::fromSize(312, 469, 400, 170));
    EXPECT_EQ(r.equalizer, Rect::fromSize(312, 129, 400, 170));
    EXPECT_EQ(r.visualizer, Rect::fromSize(624, 0, 400, 170));

    // A main window at the bottom-right corner of 800 x 600.
    const FirstPlaceResult corner = firstPlaces(
        {{0, 0, 800, 600}, Rect::fromSize(400, 430, 400, 170), kWindow, kWindow, kWindow});
    EXPECT_EQ(corner.playlist, Rect::fromSize(400, 260, 400, 170));
    EXPECT_EQ(corner.equalizer, Rect::fromSize(400, 90, 400, 170));
    EXPECT_EQ(corner.visualizer, Rect::fromSize(0, 430, 400, 170));
}

TEST(FirstPlaces, StoredPlacesAreLeftAndTinyScreensHoldEveryWindow) {
    const FirstPlaceResult stored = firstPlaces(
        {{0, 0, 1280, 1024}, Rect::fromSize(440, 427, 400, 170), std::nullopt, kWindow, {}});
    EXPECT_FALSE(stored.playlist);
    EXPECT_FALSE(stored.visualizer);
    // The equalizer takes the place right under the main window.
    EXPECT_EQ(stored.equalizer, Rect::fromSize(440, 597, 400, 170));

    // 640 x 400: nothing fits below, above or beside; each is held on screen.
    const Rect screen{0, 0, 640, 400};
    const FirstPlaceResult tiny =
        firstPlaces({screen, Rect::fromSize(120, 115, 400, 170), kWindow, kWindow, kWindow});
    for (const auto& place : {tiny.playlist, tiny.equalizer, tiny.visualizer}) {
        ASSERT_TRUE(place);
        EXPECT_GE(place->left, 0);
        EXPECT_GE(place->top, 0);
        EXPECT_LE(place->right, 640);
        EXPECT_LE(place->bottom, 400);
    }
}
