/*
 * Checks what plays next and how a track fades out. The first tests cover the pure decisions:
 * neighbouring rows, random rows, fade volume and the action at the end of a track. The last one
 * runs endOfTrackTick, which combines them, against a fake player that supplies position and state
 * and records the commands it receives. Its steps share one list and one player, so each starts
 * from the row the previous step left current.
 */
#include "playlist/PlayOrder.h"
#include "playlist/Playlist.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmora::playlist;

TEST(PlayOrder, NextAndPreviousWrapAndNeverLeaveTheList) {
    // A row past the end, as can remain after removals, is treated like the last one: in a list of
    // 5, row 9 leads to 0 going forward and to 4 going back.
    struct Case {
        int current, count;
        std::optional<int> next, previous;
    } cases[] = {
        {0, 1, std::nullopt, std::nullopt}, // fewer than two rows: nothing
        {0, 0, std::nullopt, std::nullopt},
        {4, 5, 0, 3}, // last row -> first
        {0, 5, 1, 4}, // first row, reversed -> last
        {2, 5, 3, 1},
        {9, 5, 0, 4}, // past the end after removals
        {5, 5, 0, 4},
        {-1, 5, 0, -2}, // -2 plays nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextIndex(c.current, c.count), c.next) << c.current << "/" << c.count;
        EXPECT_EQ(previousIndex(c.current, c.count), c.previous) << c.current << "/" << c.count;
    }
}

TEST(PlayOrder, RandomPlayDrawsEveryRowIncludingTheLast) {
    // The fixed seed makes the draws repeatable. With 400 draws the chance of missing one row of
    // five is about 0.8 to the power of 400, so a gap points to a wrong range.
    std::mt19937 rng(7);
    std::set<int> two, five;
    for (int i = 0; i < 400; ++i) {
        two.insert(*randomIndex(2, rng));
        five.insert(*randomIndex(5, rng));
    }
    EXPECT_EQ(two, (std::set<int>{0, 1}));
    EXPECT_EQ(five, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(*randomIndex(1, rng), 0);
    // An empty list gives no value, so callers must check before they dereference.
    EXPECT_FALSE(randomIndex(0, rng));
}

TEST(PlayOrder, FadeStepsTheVolumeDownOverTheFadingTime) {
    // The volume is the time left over the fading time plus one, rounded to whole percent. With
    // 500 ms left of 1000 that is 500/1001 = 49.95 %, so 0.50. In the last row 10/5001 rounds to 0
    // %.
    struct Case {
        long long length, position;
        int fading;
        std::optional<float> volume;
    } cases[] = {
        {10000, 9500, 1000, 0.50f},        // 500 ms left of 1000
        {10000, 8500, 1000, std::nullopt}, // 1500 ms left: untouched
        {10000, 9000, 1000, std::nullopt}, // exactly the fading time: untouched
        {10000, 9500, 0, std::nullopt},    // fading off
        {10000, 10000, 1000, 0.0f},        {10000, 10200, 1000, 0.0f}, // past the end: held at 0
        {10000, 9001, 1000, 1.0f},                                     // 999/1001 -> 99.8 -> 100
        {1000, 990, 5000, 0.0f},
    };
    for (const Case& c : cases) {
        const auto v = fadeVolume(c.length, c.position, c.fading);
        // Stops before a missing value could be read. No value means that the volume is left
        // alone, which is not the same as 0.
        ASSERT_EQ(v.has_value(), c.volume.has_value()) << c.position;
        if (v) {
            EXPECT_FLOAT_EQ(*v, *c.volume) << c.position;
        }
    }
}

TEST(PlayOrder, EndOfTrackActions) {
    using A = EndAction;
    // The fields are whether the channel is active, the fallback's position in seconds, the length
    // in milliseconds, and whether the fallback player is in use.
    const TrackState playing{true, 0, 0, false};
    const TrackState ended{false, 0, 0, false};
    const TrackState fallbackPlaying{false, 3, 5900, true}; // 3 s of 5 s
    // The fallback has ended once its position reaches the whole seconds of the length: 5900 ms
    // counts as 5.
    const TrackState fallbackEnded{false, 5, 5900, true};
    EXPECT_EQ(endOfTrackAction(playing, {}), A::None); // paused counts as active
    EXPECT_EQ(endOfTrackAction(fallbackPlaying, {}), A::None);
    EXPECT_EQ(endOfTrackAction(ended, {}), A::PlayNext);
    // The options are repeat, random and reversed, in that order. Repeat outranks random and
    // random outranks reversed.
    EXPECT_EQ(endOfTrackAction(ended, {false, false, true}), A::PlayPrevious);
    EXPECT_EQ(endOfTrackAction(ended, {false, true, true}), A::PlayRandom); // random wins
    EXPECT_EQ(endOfTrackAction(ended, {true, true, true}), A::RestartChannel);
    // Repeat on the fallback player starts the item again, because there is no channel to restart.
    EXPECT_EQ(endOfTrackAction(fallbackEnded, {true, false, false}), A::ReplayCurrent);
    EXPECT_EQ(endOfTrackAction(fallbackEnded, {}), A::PlayNext);
}

namespace {

// A player whose state is set by the test. Commands are recorded but do not change it: playItem
// leaves channelActive as it was.
struct FakePort : PlaybackPort {
    long long length = 10000, position = 0;
    TrackState state{true, 0, 0, false};
    bool repeat = false;
    std::vector<float> volumes;
    std::vector<int> played;
    int restarts = 0;

    long long GetPositionMs() override { return position; }
    long long GetLengthMs() override { return length; }
    TrackState trackState() override { return state; }
    bool repeatMode() override { return repeat; }
    void setChannelVolume(float v) override { volumes.push_back(v); }
    void restartChannel() override { ++restarts; }
    void playItem(int index) override { played.push_back(index); }
};

} // namespace

TEST(PlayOrder, TheTimerFadesThenAdvances) {
    Playlist list;
    for (int i = 0; i < 3; ++i)
        list.AddFile(std::string("/").append(std::to_string(i)).append(".mp3"));
    list.CurrentSong = 2;
    list.FadingTime = 1000;
    std::mt19937 rng(3);
    FakePort port;
    // 500 ms are left of a fading time of 1000, so this tick lowers the volume and starts nothing.
    port.position = 9500;
    endOfTrackTick(list, port, false, false, rng);
    EXPECT_EQ(port.volumes, (std::vector<float>{0.5f}));
    EXPECT_TRUE(port.played.empty()); // still playing (or paused)

    port.state.channelActive = false;
    port.position = 10000;
    endOfTrackTick(list, port, false, false, rng);
    EXPECT_EQ(port.played, (std::vector<int>{0})); // the last row is followed by the first
    EXPECT_EQ(list.CurrentSong, 0);
    EXPECT_EQ(list.itemIndex(), 0);

    // The channel still counts as stopped, so this tick is another end of track, now from row 0.
    endOfTrackTick(list, port, false, true, rng);
    EXPECT_EQ(list.CurrentSong, 2); // reversed from the first row: the last

    port.repeat = true;
    // Repeat comes from the player while random and reversed are arguments. Both are on here, and
    // the restart still wins.
    endOfTrackTick(list, port, true, true, rng);
    EXPECT_EQ(port.restarts, 1);

    port.repeat = false;
    // Moves the focus to a known row. The steps above moved it along with the current song, and a
    // random step must not.
    list.setItemIndex(1);
    endOfTrackTick(list, port, true, false, rng);
    EXPECT_EQ(list.CurrentSong, port.played.back());
    EXPECT_EQ(list.itemIndex(), 1); // random play leaves the focus alone

    Playlist one;
    one.AddFile("/only.mp3");
    one.CurrentSong = 0;
    FakePort single;
    single.state.channelActive = false;
    // With one row there is no next index, so the tick ends without a playItem.
    endOfTrackTick(one, single, false, false, rng);
    EXPECT_TRUE(single.played.empty()); // a single row without repeat: nothing new starts
}
