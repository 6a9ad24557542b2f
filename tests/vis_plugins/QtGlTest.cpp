// The plug-ins drawing with Qt's OpenGL under a real X server (a private
// Xvfb, Qt's xcb platform): Qt's context is the one chosen there, projectM
// and a libvisual GL actor draw real frames through it, and start and stop
// cycles leave no thread, context or surface behind.
#include "vis/plugins/LibvisualHost.h"
#include "vis/plugins/PluginRunner.h"
#include "vis/plugins/ProjectMHost.h"
#include "vis/plugins/QtGlContext.h"

#include "support/QtWait.h"
#include "vis_plugins/FrameStats.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velmora::vis;
using namespace velmora::vis::plugins;
using velmora::test::meanBrightness;
using velmora::test::nonBlackShare;
using velmora::test::qtWaitFor;
using velmora::test::Tone;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 170;

class QtGl : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qtOpenGlAvailable()) << "Qt's xcb platform on Xvfb offers OpenGL";
        installQtGlContexts();
    }
    void TearDown() override {
        setGlContextMaker(nullptr);
        // The surfaces go on this (the GUI) thread once their render thread
        // has handed them back.
        EXPECT_TRUE(qtWaitFor([] { return QtGlContext::liveSurfaces() == 0; }));
        EXPECT_EQ(QtGlContext::liveContexts(), 0);
    }
};

struct DrawRun {
    Surface frame{0, 0};
    std::string error;
    int qtContexts = 0; // Qt contexts alive while it drew
};

// A renderer made here (the GUI thread, as the window makes it), started,
// fed `frames` blocks of the tone and destroyed on a thread of its own.
DrawRun render(const PluginKind& kind, const PluginEntry& entry, double amplitude, int frames) {
    DrawRun result;
    std::unique_ptr<Renderer> renderer = kind.makeRenderer(entry, 0);
    std::thread thread([&] {
        if (!renderer->start(kWidth, kHeight, &result.error)) return;
        result.qtContexts = QtGlContext::liveContexts();
        Tone tone(440, amplitude);
        for (int i = 0; i < frames; ++i) {
            renderer->addAudio(tone.next());
            if (!renderer->render(result.frame)) return;
        }
        renderer.reset();
    });
    thread.join();
    return result;
}

PluginEntry stockPresets() {
    return {"presets_stock", ProjectMKind::systemPresetFolder() / "presets_stock", {}};
}

} // namespace

TEST_F(QtGl, ProjectMDrawsThroughQtsContextAndFollowsTheSound) {
    const ProjectMKind kind({ProjectMKind::systemPresetFolder()});
    const DrawRun quiet = render(kind, stockPresets(), 0.0, 60);
    ASSERT_TRUE(quiet.error.empty()) << quiet.error;
    const DrawRun loud = render(kind, stockPresets(), 0.8, 60);
    ASSERT_TRUE(loud.error.empty()) << loud.error;
    EXPECT_EQ(loud.qtContexts, 1) << "drawn with Qt's context, not EGL's";
    ASSERT_EQ(loud.frame.width(), kWidth);
    ASSERT_EQ(loud.frame.height(), kHeight);
    EXPECT_GT(nonBlackShare(loud.frame), 0.9) << "a loud tone lights the frame";
    EXPECT_GT(std::abs(meanBrightness(loud.frame) - meanBrightness(quiet.frame)), 1.0)
        << "silence and a tone give different pictures";
}

TEST_F(QtGl, ALibvisualGlActorDrawsThroughQtsContext) {
    const LibvisualKind kind;
    const DrawRun r = render(kind, {"lv_gltest", {}, "lv_gltest"}, 0.6, 20);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.qtContexts, 1);
    EXPECT_GT(nonBlackShare(r.frame), 0.05);
}

namespace {

class SteadySound : public SoundSource {
public:
    bool read(AudioBlock& block) override {
        block = tone_.next();
        return true;
    }

private:
    Tone tone_{440, 0.5};
};

} // namespace

// As the visualizer does on every new track: start, draw a little, start
// again; and a stop that comes while the plug-in still loads.
TEST_F(QtGl, StartAndStopCyclesLeaveNoThreadContextOrSurface) {
    const ProjectMKind kind({ProjectMKind::systemPresetFolder()});
    const int threadsBefore = PluginRunner::liveThreads();
    PluginRunner runner(std::make_shared<SteadySound>());
    for (int cycle = 0; cycle < 4; ++cycle) {
        runner.start(kind.makeRenderer(stockPresets(), cycle), 200, 100);
        ASSERT_TRUE(qtWaitFor([&] {
            return runner.frames() >= 2 || runner.status() == PluginRunner::Status::Failed;
        })) << "cycle "
            << cycle;
        ASSERT_NE(runner.status(), PluginRunner::Status::Failed) << runner.failure();
        EXPECT_EQ(QtGlContext::liveContexts(), 1);
        EXPECT_LE(PluginRunner::liveThreads(), threadsBefore + 1);
    }
    runner.start(kind.makeRenderer(stockPresets(), 0), 200, 100);
    EXPECT_TRUE(runner.stop()) << "a stop while it loads ends it in time";
    const LibvisualKind actors;
    runner.start(actors.makeRenderer({"lv_gltest", {}, "lv_gltest"}, 0), 200, 100);
    ASSERT_TRUE(qtWaitFor([&] { return runner.frames() >= 2; })) << runner.failure();
    EXPECT_TRUE(runner.stop());
    EXPECT_EQ(PluginRunner::liveThreads(), threadsBefore);
    EXPECT_EQ(QtGlContext::liveContexts(), 0);
}
