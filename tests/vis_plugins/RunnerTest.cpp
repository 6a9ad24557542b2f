// The render thread: starting never waits for the plug-in to load, stopping
// ends the thread and joins it (a plug-in stuck in a step is never detached:
// the next one starts once it has ended), one projectM instance at a time,
// start/stop cycles leave no thread behind; the playing channel's sound and
// facts as the plug-ins get them.
#include "vis/plugins/ChannelSound.h"
#include "vis/plugins/LibvisualHost.h"
#include "vis/plugins/PluginRunner.h"
#include "vis/plugins/ProjectMHost.h"

#include "audio/Fixtures.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

using namespace velmora;
using namespace velmora::vis;
using namespace velmora::vis::plugins;
using namespace std::chrono_literals;
using velmora::test::waitFor;

namespace {

// A latch the test opens; a renderer waits on it in start or in render.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    // Atomic, so a test can poll it without taking the mutex; it is true while a renderer sits
    // inside pass().
    std::atomic<bool> waiting{false};
    // The gate stays open once released, so a pass() that comes later goes straight through and an
    // early release is not lost.
    void release() {
        const std::lock_guard guard(mutex);
        open = true;
        cv.notify_all();
    }
    // The flag is set with the mutex held, and release() needs the same mutex. A test that sees
    // waiting and then releases can therefore not slip in before the wait has begun.
    void pass() {
        std::unique_lock lock(mutex);
        waiting = true;
        cv.wait(lock, [&] { return open; });
        waiting = false;
    }
};

// What a FakeRenderer leaves for the test to read. It lives outside the renderer because the
// runner owns and destroys that one, so a Counts must outlive every thread still using it.
struct Counts {
    std::atomic<int> alive{0};
    std::atomic<int> frames{0};
    // -1 until a setModule arrives, so a request for module 0 would be visible too.
    std::atomic<int> module{-1};
    std::atomic<int> clicks{0};
    std::atomic<int> width{0};
    std::mutex mutex;
    ParamSettings parameters; // every setting received, in order
};

class FakeRenderer : public Renderer {
public:
    // A null gate means no wait at that point. startGate holds the renderer while it loads,
    // renderGate while it draws.
    FakeRenderer(Counts& counts, Gate* startGate = nullptr, Gate* renderGate = nullptr)
        : counts_(counts), startGate_(startGate), renderGate_(renderGate) {
        ++counts_.alive;
    }
    // The drop in alive is how the tests learn that a renderer was really destroyed, and when.
    ~FakeRenderer() override { --counts_.alive; }
    bool start(int width, int, std::string*) override {
        if (startGate_) startGate_->pass();
        counts_.width = width;
        return true;
    }
    void resize(int width, int) override { counts_.width = width; }
    void setModule(int index) override { counts_.module = index; }
    void setTrack(const TrackFacts&) override {}
    void click(int, int) override { ++counts_.clicks; }
    void setParameters(const ParamSettings& settings) override {
        const std::lock_guard guard(counts_.mutex);
        counts_.parameters.insert(counts_.parameters.end(), settings.begin(), settings.end());
    }
    void addAudio(const AudioBlock&) override {}
    bool render(Surface& target) override {
        // The first frame goes through freely, since frames is still 0; the gate holds from the
        // second on. The plug-in thus gets stuck after it has already drawn.
        if (renderGate_ && counts_.frames > 0) renderGate_->pass();
        target.resize(4, 4);
        // fill takes red in the lowest byte: 0x0000FF is read back through pixel() as 0xFFFF0000,
        // opaque red.
        target.fill(0x0000FF);
        ++counts_.frames;
        return true;
    }

private:
    Counts& counts_;
    Gate* startGate_;
    Gate* renderGate_;
};

// Sound that always plays: a constant block.
class SteadySound : public SoundSource {
public:
    // The block is filled in either case; the result alone says whether anything plays. 512 frames
    // of 2 channels use exactly the 1024 samples, and the block points into this object, which
    // must stay alive while it is read.
    bool read(AudioBlock& block) override {
        block = {samples_.data(), 512, 2, 44100};
        return playing;
    }
    // Atomic because the test flips it while the render thread is running.
    std::atomic<bool> playing{true};

private:
    std::vector<std::int16_t> samples_ = std::vector<std::int16_t>(1024, 1000);
};

} // namespace

// Counts and the gate are declared before the runner, so they are destroyed after it and its
// thread cannot outlive what it uses in a normal stop.
TEST(PluginRunner, StartReturnsBeforeThePluginHasLoaded) {
    Counts counts;
    Gate loading;
    PluginRunner runner(std::make_shared<SteadySound>());
    // The gate is still closed here: a start() that waited for the renderer would hang on this
    // line.
    runner.start(std::make_unique<FakeRenderer>(counts, &loading), 400, 170);
    // start() came back while the renderer still loads on its thread.
    ASSERT_TRUE(waitFor([&] { return loading.waiting.load(); }));
    EXPECT_EQ(runner.status(), PluginRunner::Status::Starting);
    loading.release();
    ASSERT_TRUE(waitFor([&] { return runner.status() == PluginRunner::Status::Running; }));
    ASSERT_TRUE(waitFor([&] { return runner.frames() >= 2; }));
    EXPECT_EQ(counts.width, 400);
    EXPECT_TRUE(runner.stop());
    // No waiting needed: a stop() that returns true has joined the thread, and the renderer went
    // with it.
    EXPECT_EQ(counts.alive, 0);
}

TEST(PluginRunner, RequestsReachTheRendererAndFramesReachTheOwner) {
    Counts counts;
    PluginRunner runner(std::make_shared<SteadySound>());
    std::atomic<int> calls{0};
    runner.setFrameCallback([&] { ++calls; });
    runner.start(std::make_unique<FakeRenderer>(counts), 400, 170);
    // These requests follow start() at once, perhaps before the renderer has finished starting, so
    // the runner has to keep them until it can hand them over.
    runner.setModule(7);
    runner.click(10, 20);
    runner.resize(640, 480);
    // Two changes in a row (within one frame) both arrive, in order.
    runner.setParameters({{"speed", "5"}});
    runner.setParameters({{"colour", "#ff0000"}});
    ASSERT_TRUE(waitFor([&] {
        return counts.module == 7 && counts.clicks == 1 && counts.width == 640 &&
               runner.frames() >= 3;
    }));
    {
        const std::lock_guard guard(counts.mutex);
        EXPECT_EQ(counts.parameters, (ParamSettings{{"speed", "5"}, {"colour", "#ff0000"}}));
    }
    EXPECT_GE(calls.load(), 3);
    EXPECT_TRUE(runner.showing());
    std::uint32_t pixel = 0;
    // The pixel is copied out inside the callback; the surface is not kept beyond it.
    runner.withFrame([&](const Surface& s) { pixel = s.pixel(0, 0); });
    EXPECT_EQ(pixel, 0xFFFF0000u);
}

TEST(PluginRunner, NothingPlayingShowsNoFrames) {
    Counts counts;
    auto sound = std::make_shared<SteadySound>();
    PluginRunner runner(sound);
    runner.start(std::make_unique<FakeRenderer>(counts), 400, 170);
    ASSERT_TRUE(waitFor([&] { return runner.showing(); }));
    sound->playing = false;
    ASSERT_TRUE(waitFor([&] { return !runner.showing(); }));
    // The count is taken while nothing shows, so the last wait needs a newly drawn frame and
    // cannot be met by an old one.
    const auto frames = runner.frames();
    sound->playing = true;
    ASSERT_TRUE(waitFor([&] { return runner.frames() > frames && runner.showing(); }));
}

// A renderer stuck in a step stop() cannot cut short: stop gives up waiting
// after its limit, but the thread is neither detached nor run beside: the
// next start's renderer starts only once the stuck one has been destroyed.
TEST(PluginRunner, AStuckPluginEndsBeforeTheNextOneStarts) {
    Counts first;
    Counts second;
    Gate stuck;
    std::atomic<int> secondStartedWithFirstAlive{0};
    const int threadsBefore = PluginRunner::liveThreads();
    PluginRunner runner(std::make_shared<SteadySound>());
    runner.start(std::make_unique<FakeRenderer>(first, nullptr, &stuck), 400, 170);
    ASSERT_TRUE(waitFor([&] { return stuck.waiting.load(); }));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(runner.stop(100ms)) << "the frame never ends: stop stops waiting";
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_EQ(runner.status(), PluginRunner::Status::Idle);
    // Nothing freed it under the thread, and the thread still counts.
    EXPECT_EQ(first.alive, 1);
    EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore + 1);

    class Next : public FakeRenderer {
    public:
        Next(Counts& counts, std::function<void()> onStart)
            : FakeRenderer(counts), onStart_(std::move(onStart)) {}
        bool start(int width, int height, std::string* error) override {
            onStart_();
            return FakeRenderer::start(width, height, error);
        }

    private:
        std::function<void()> onStart_;
    };
    runner.start(std::make_unique<Next>(second,
                                        [&] {
                                            if (first.alive != 0) ++secondStartedWithFirstAlive;
                                        }),
                 400, 170);
    EXPECT_EQ(runner.status(), PluginRunner::Status::Starting);
    // The first one's frame ends; its thread destroys it and ends, and only
    // then does the second start.
    stuck.release();
    ASSERT_TRUE(waitFor([&] { return runner.status() == PluginRunner::Status::Running; }));
    EXPECT_EQ(secondStartedWithFirstAlive, 0);
    EXPECT_EQ(first.alive, 0);
    EXPECT_TRUE(runner.stop(30s));
    EXPECT_EQ(second.alive, 0);
    EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore);
}

namespace {

// Sound that tells when it is read after the owner was told the thread
// would touch it no more.
class WatchedSound : public SoundSource {
public:
    bool read(AudioBlock& block) override {
        if (ownerGone) ++readsAfterStop;
        block = {samples_.data(), 512, 2, 44100};
        return true;
    }
    std::atomic<bool> ownerGone{false};
    std::atomic<int> readsAfterStop{0};

private:
    std::vector<std::int16_t> samples_ = std::vector<std::int16_t>(1024, 1000);
};

// Blocks in setModule (a slow preset load) until the gate opens.
class SlowSwitch : public FakeRenderer {
public:
    SlowSwitch(Counts& counts, Gate& gate) : FakeRenderer(counts), gate_(gate) {}
    void setModule(int index) override {
        gate_.pass();
        FakeRenderer::setModule(index);
    }

private:
    Gate& gate_;
};

} // namespace

// The sound source reads the player's engine, which may go as soon as the
// window does: a thread still in a slow step when stop() gives up must not
// read it once that step ends.
TEST(PluginRunner, AThreadStillEndingNeverReadsTheSoundAgain) {
    Counts counts;
    Gate loading;
    auto sound = std::make_shared<WatchedSound>();
    const int threadsBefore = PluginRunner::liveThreads();
    {
        PluginRunner runner(sound);
        runner.start(std::make_unique<SlowSwitch>(counts, loading), 64, 32);
        ASSERT_TRUE(waitFor([&] { return runner.frames() >= 1; }));
        runner.setModule(3);
        ASSERT_TRUE(waitFor([&] { return loading.waiting.load(); }));
        EXPECT_FALSE(runner.stop(50ms));
        sound->ownerGone = true;
    }
    loading.release();
    ASSERT_TRUE(waitFor([&] { return PluginRunner::liveThreads() == threadsBefore; }));
    EXPECT_TRUE(PluginRunner::waitForEndingThreads(30s));
    EXPECT_EQ(sound->readsAfterStop, 0);
    EXPECT_EQ(counts.alive, 0);
}

TEST(PluginRunner, StartStopCyclesWithARealActorLeaveNothingBehind) {
    LibvisualKind kind;
    // The count covers the whole process, so the test compares with its value at the beginning and
    // not with zero.
    const int threadsBefore = PluginRunner::liveThreads();
    PluginRunner runner(std::make_shared<SteadySound>());
    for (int cycle = 0; cycle < 20; ++cycle) {
        // Each start ends the instance before: at most one thread of ours.
        runner.start(kind.makeRenderer({"scope", {}, "lv_scope"}, 0), 200, 100);
        EXPECT_LE(PluginRunner::liveThreads(), threadsBefore + 1);
        // Cycles 0, 5, 10 and 15 wait for a frame; the others are replaced at once, at whatever
        // stage their start has reached.
        if (cycle % 5 == 0) {
            ASSERT_TRUE(waitFor([&] { return runner.frames() >= 1; }));
        }
    }
    EXPECT_NE(runner.status(), PluginRunner::Status::Failed) << runner.failure();
    EXPECT_TRUE(runner.stop());
    EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore);
}

namespace {

// How long a test waits for a plug-in that really loads (projectM compiles
// its shaders with software GL): VELMORA_VIS_TEST_WAIT seconds, for runs
// under valgrind, else 60 s.
std::chrono::milliseconds slowLimit() {
    const char* seconds = std::getenv("VELMORA_VIS_TEST_WAIT");
    return std::chrono::seconds(seconds && std::atoi(seconds) > 0 ? std::atoi(seconds) : 60);
}

PluginEntry stockPresets() {
    return {"presets_stock", ProjectMKind::systemPresetFolder() / "presets_stock", {}};
}

bool runsOrFailed(const PluginRunner& runner, std::uint64_t frames = 1) {
    return waitFor(
        [&] {
            return runner.frames() >= frames || runner.status() == PluginRunner::Status::Failed;
        },
        slowLimit());
}

} // namespace

// projectM started and stopped back to back: stopped while it loads, while
// it switches presets and while it draws; each stop returns with the thread
// ended and the instance destroyed, and the next one starts again.
TEST(PluginRunner, ProjectMStartsAndStopsBackToBackOneInstanceAtATime) {
    ProjectMKind kind({ProjectMKind::systemPresetFolder()});
    const int threadsBefore = PluginRunner::liveThreads();
    PluginRunner runner(std::make_shared<SteadySound>());
    for (int cycle = 0; cycle < 12; ++cycle) {
        SCOPED_TRACE(cycle);
        runner.start(kind.makeRenderer(stockPresets(), cycle), 200, 100);
        switch (cycle % 4) {
        case 0: // at once: while it waits for its turn, makes its context or compiles
            break;
        case 1: // once it draws
            ASSERT_TRUE(runsOrFailed(runner));
            break;
        case 2: // while a preset switch loads the next preset
            ASSERT_TRUE(runsOrFailed(runner));
            runner.setModule(cycle + 7);
            break;
        case 3: // after a switch, a resize and frames of the new preset
            ASSERT_TRUE(runsOrFailed(runner));
            runner.setModule(cycle + 11);
            runner.resize(160, 120);
            ASSERT_TRUE(runsOrFailed(runner, runner.frames() + 3));
            break;
        }
        if (runner.status() == PluginRunner::Status::Failed) GTEST_SKIP() << runner.failure();
        EXPECT_LE(ProjectMKind::liveInstances(), 1);
        EXPECT_TRUE(runner.stop(slowLimit())) << "stop ends the thread and joins it";
        EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore);
        EXPECT_EQ(ProjectMKind::liveInstances(), 0);
    }
    // And once more after all that, drawing.
    runner.start(kind.makeRenderer(stockPresets(), 0), 200, 100);
    ASSERT_TRUE(runsOrFailed(runner, 2));
    EXPECT_EQ(runner.status(), PluginRunner::Status::Running) << runner.failure();
    EXPECT_TRUE(runner.stop(slowLimit()));
    EXPECT_EQ(ProjectMKind::mostInstancesAtOnce(), 1);
}

// Two runners (two windows, or a window and a start that beats the stop of
// the one before): the second projectM waits for its turn until the first
// is destroyed, a stop while it waits ends it at once, and in quick
// succession no two instances are ever alive together.
TEST(PluginRunner, TwoRunnersNeverHaveTwoProjectMInstancesAtOnce) {
    ProjectMKind kind({ProjectMKind::systemPresetFolder()});
    const int threadsBefore = PluginRunner::liveThreads();
    PluginRunner a(std::make_shared<SteadySound>());
    PluginRunner b(std::make_shared<SteadySound>());
    a.start(kind.makeRenderer(stockPresets(), 0), 200, 100);
    ASSERT_TRUE(runsOrFailed(a));
    if (a.status() == PluginRunner::Status::Failed) GTEST_SKIP() << a.failure();
    b.start(kind.makeRenderer(stockPresets(), 1), 200, 100);
    // While a draws on, b waits for its turn.
    const std::uint64_t drawn = a.frames();
    ASSERT_TRUE(waitFor([&] { return a.frames() >= drawn + 10; }, slowLimit()));
    EXPECT_EQ(b.status(), PluginRunner::Status::Starting);
    EXPECT_EQ(b.frames(), 0u);
    EXPECT_EQ(ProjectMKind::liveInstances(), 1);
    // A stop while it waits is not held up by the instance it waits for.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(b.stop(slowLimit()));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_EQ(a.status(), PluginRunner::Status::Running);

    // b waits again; a's stop gives it the turn.
    b.start(kind.makeRenderer(stockPresets(), 1), 200, 100);
    EXPECT_TRUE(a.stop(slowLimit()));
    ASSERT_TRUE(runsOrFailed(b, 2));
    EXPECT_EQ(b.status(), PluginRunner::Status::Running) << b.failure();
    EXPECT_EQ(ProjectMKind::liveInstances(), 1);
    EXPECT_TRUE(b.stop(slowLimit()));

    for (int cycle = 0; cycle < 4; ++cycle) {
        a.start(kind.makeRenderer(stockPresets(), cycle), 200, 100);
        b.start(kind.makeRenderer(stockPresets(), cycle + 1), 200, 100);
        if (cycle % 2) {
            // Their threads race for the turn: either may draw first while
            // the other waits.
            ASSERT_TRUE(waitFor(
                [&] {
                    return a.frames() > 0 || b.frames() > 0 ||
                           a.status() == PluginRunner::Status::Failed;
                },
                slowLimit()));
        }
        EXPECT_TRUE(a.stop(slowLimit()));
        if (cycle % 2) {
            ASSERT_TRUE(runsOrFailed(b));
        }
        EXPECT_TRUE(b.stop(slowLimit()));
        EXPECT_EQ(ProjectMKind::liveInstances(), 0);
    }
    EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore);
    EXPECT_EQ(ProjectMKind::mostInstancesAtOnce(), 1);
}

// libvisual's bumpscope, analyzer and jess started, switched from one to
// the next while each draws, and stopped.
TEST(PluginRunner, ActorsStartSwitchAndStop) {
    LibvisualKind kind;
    const int threadsBefore = PluginRunner::liveThreads();
    PluginRunner runner(std::make_shared<SteadySound>());
    for (int round = 0; round < 2; ++round) {
        for (const char* actor : {"bumpscope", "lv_analyzer", "jess"}) {
            SCOPED_TRACE(actor);
            // A start while the one before draws ends that one first.
            runner.start(kind.makeRenderer({actor, {}, actor}, 0), 200, 100);
            ASSERT_TRUE(runsOrFailed(runner, 3));
            ASSERT_EQ(runner.status(), PluginRunner::Status::Running) << runner.failure();
            EXPECT_LE(PluginRunner::liveThreads(), threadsBefore + 1);
        }
        EXPECT_TRUE(runner.stop(slowLimit()));
        EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore);
    }
}

TEST(PluginRunner, AFailedStartSaysWhy) {
    LibvisualKind kind;
    PluginRunner runner(std::make_shared<SteadySound>());
    runner.start(kind.makeRenderer({"none", {}, "no_such_actor"}, 0), 200, 100);
    // The failure happens on the render thread after start() has returned, so it can only be
    // learnt from the status and failure().
    ASSERT_TRUE(waitFor([&] { return runner.status() == PluginRunner::Status::Failed; }));
    EXPECT_NE(runner.failure().find("no_such_actor"), std::string::npos);
}

// The sound and the facts come from the channel as it is: a mono 22050 Hz
// file is one channel at 22050 Hz, not stereo at 44.1 kHz.
class ChannelSoundTest : public ::testing::Test {
protected:
    // None of the files opened here has a rate of 44100, so a rate taken from the engine and not
    // from the channel would show.
    void SetUp() override { ASSERT_TRUE(engine.init(-1, 44100)); }
    void TearDown() override { engine.free(); }
    // Writes rate * 2 sample frames, two seconds at any rate. The file is named by its rate alone,
    // so a second call with the same rate writes the same path again. The caller frees the handle.
    audio::Handle open(std::uint32_t rate, unsigned channels, audio::ChannelFlags flags = {}) {
        const std::string path = dir.file("tone" + std::to_string(rate) + ".wav");
        audio::test::writeWav(path, rate, channels, rate * 2, audio::test::sine(440, 0.5, rate));
        return engine.streamCreateFile(path, 0, 0, flags);
    }
    test::TempDir dir;
    audio::Engine engine;
};

TEST_F(ChannelSoundTest, FactsCarryTheRealRateAndChannels) {
    struct Case {
        std::uint32_t rate;
        unsigned channels;
    };
    for (const Case c : {Case{22050, 1}, Case{48000, 2}, Case{11025, 2}}) {
        const audio::Handle channel = open(c.rate, c.channels);
        ASSERT_NE(channel, 0u);
        const TrackFacts facts = trackFactsOf(engine, channel, "Artist - Title");
        EXPECT_EQ(facts.rate, c.rate);
        EXPECT_EQ(facts.channels, int(c.channels));
        EXPECT_EQ(facts.title, "Artist - Title");
        EXPECT_NEAR(facts.lengthSeconds, 2.0, 0.01);
        engine.streamFree(channel);
    }
    // Handle 0 stands for no channel; its facts come back with a rate of 0.
    EXPECT_EQ(trackFactsOf(engine, 0, "x").rate, 0u);
}

TEST_F(ChannelSoundTest, ReadsThePlayingChannelsSamplesOnly) {
    // A channel decoding to float must give the same 16-bit blocks as a plain one.
    for (const auto flags : {audio::ChannelFlags{}, audio::ChannelFlags::SampleFloat}) {
        const audio::Handle channel = open(22050, 1, flags);
        ASSERT_NE(channel, 0u);
        ChannelSound sound(engine);
        sound.setChannel(channel);
        AudioBlock block;
        EXPECT_FALSE(sound.read(block)) << "not playing yet";
        ASSERT_TRUE(engine.channelPlay(channel, false));
        bool loud = false;
        // The tone's amplitude of 0.5 peaks near 16384 in 16 bits, so 8000 is passed in each half
        // wave. Blocks without sound are skipped until one is loud.
        ASSERT_TRUE(waitFor([&] {
            if (!sound.read(block)) return false;
            for (int i = 0; i < block.frames; ++i)
                loud = loud || std::abs(block.samples[i]) > 8000;
            return loud;
        }));
        EXPECT_EQ(block.channels, 1);
        EXPECT_EQ(block.rate, 22050u);
        engine.channelStop(channel);
        EXPECT_FALSE(sound.read(block));
        engine.streamFree(channel);
    }
}

namespace {

// Keeps every set of facts the render thread hands it.
class FactsRecorder : public Renderer {
public:
    bool start(int, int, std::string*) override { return true; }
    void resize(int, int) override {}
    void setModule(int) override {}
    void setTrack(const TrackFacts& facts) override {
        const std::lock_guard guard(mutex);
        seen.push_back(facts);
    }
    void click(int, int) override {}
    void addAudio(const AudioBlock&) override {}
    bool render(Surface& target) override {
        target.resize(4, 4);
        return true;
    }
    std::size_t count() {
        const std::lock_guard guard(mutex);
        return seen.size();
    }
    std::mutex mutex;
    std::vector<TrackFacts> seen;
};

} // namespace

// While the channel plays the plug-in gets the song's facts again about once
// a second, its position moving on; while nothing plays it gets none.
TEST_F(ChannelSoundTest, ThePositionReachesThePluginWhileTheSongPlays) {
    // Eight seconds leave room for three sets of facts about a second apart before the song ends.
    const std::string path = dir.file("long.wav");
    audio::test::writeWav(path, 22050, 1, 22050 * 8, audio::test::sine(440, 0.5, 22050));
    const audio::Handle channel = engine.streamCreateFile(path, 0, 0, {});
    ASSERT_NE(channel, 0u);
    auto sound = std::make_shared<ChannelSound>(engine);
    sound->setChannel(channel);
    PluginRunner runner(sound);
    auto recorder = std::make_unique<FactsRecorder>();
    // Taken before the runner gets ownership; it is valid only as long as the runner keeps the
    // renderer, so it must not be used after stop().
    FactsRecorder& facts = *recorder;
    runner.start(std::move(recorder), 64, 32);
    runner.setTrack(trackFactsOf(engine, channel, "Artist - Title"));
    ASSERT_TRUE(engine.channelPlay(channel, false));
    ASSERT_TRUE(waitFor([&] { return facts.count() >= 3; }));
    {
        const std::lock_guard guard(facts.mutex);
        // Starts at 1 because each entry is compared with the one before it.
        for (std::size_t i = 1; i < facts.seen.size(); ++i) {
            const TrackFacts& f = facts.seen[i];
            EXPECT_GT(f.positionSeconds, facts.seen[i - 1].positionSeconds);
            EXPECT_EQ(f.title, "Artist - Title");
            EXPECT_EQ(f.rate, 22050u);
            EXPECT_EQ(f.channels, 1);
            EXPECT_NEAR(f.lengthSeconds, 8.0, 0.01);
        }
        // The first entry comes from setTrack, called before playback, so its distance to the next
        // is no full interval. The second and third are both refreshes.
        const double step = facts.seen[2].positionSeconds - facts.seen[1].positionSeconds;
        EXPECT_GT(step, 0.7);
        EXPECT_LT(step, 1.5) << "about once a second";
    }
    ASSERT_TRUE(engine.channelPause(channel));
    // Waits until the runner has noticed the pause; otherwise one more set of facts could arrive
    // after the count is taken.
    ASSERT_TRUE(waitFor([&] { return !runner.showing(); }));
    const std::size_t paused = facts.count();
    // Longer than one refresh interval, so a refresh that wrongly went on would have shown up by
    // now.
    std::this_thread::sleep_for(PluginRunner::kTrackRefresh + 300ms);
    EXPECT_EQ(facts.count(), paused) << "nothing plays: no facts";
    EXPECT_TRUE(runner.stop());
    // Freed after the runner has stopped, since its thread reads from this channel.
    engine.streamFree(channel);
}
