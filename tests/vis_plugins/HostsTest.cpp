// The two plug-in hosts drawing real frames without a display: projectM on a
// surfaceless EGL context with a stock preset, libvisual's analyzer in memory
// and its GL actors on EGL.
#include "vis/plugins/EglContext.h"
#include "vis/plugins/LibvisualHost.h"
#include "vis/plugins/ProjectMHost.h"

#include "common/ProfileFile.h"
#include "vis_plugins/FrameStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <numbers>
#include <thread>
#include <vector>

using namespace velmora::vis;
using namespace velmora::vis::plugins;
using velmora::test::meanBrightness;
using velmora::test::nonBlackShare;
using velmora::test::Tone;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 170;

// Renders `frames` frames of the tone; the last frame is left in target.
void run(Renderer& r, Tone& tone, int frames, Surface& target) {
    for (int i = 0; i < frames; ++i) {
        r.addAudio(tone.next());
        ASSERT_TRUE(r.render(target));
    }
}

struct QSizeLike {
    int width, height;
};

PluginEntry stockPresets() {
    const auto folder = ProjectMKind::systemPresetFolder() / "presets_stock";
    return {"presets_stock", folder, {}};
}

} // namespace

TEST(ProjectMHost, ListsThePresetFoldersAndTheirPresetsInOrder) {
    ProjectMKind kind({ProjectMKind::systemPresetFolder()});
    const std::vector<PluginEntry> plugins = kind.findPlugins();
    ASSERT_GE(plugins.size(), 5u);
    EXPECT_TRUE(std::is_sorted(plugins.begin(), plugins.end(),
                               [](auto& a, auto& b) { return a.name < b.name; }));
    const auto stock = std::find_if(plugins.begin(), plugins.end(),
                                    [](auto& p) { return p.name == "presets_stock"; });
    ASSERT_NE(stock, plugins.end());
    const std::vector<std::string> presets = kind.modules(*stock);
    EXPECT_GT(presets.size(), 100u);
    EXPECT_TRUE(std::is_sorted(presets.begin(), presets.end()));
    EXPECT_EQ(presets.front().find(".milk"), std::string::npos);
}

// Renders on a thread of its own and gives the frames, as the program does
// (each plug-in runs on a new thread). The projectM renderer is made, used
// and destroyed there. Empty frames and the reason when it did not start.
struct ProjectMRun {
    std::vector<Surface> frames;
    std::string error;
};
ProjectMRun renderProjectM(double amplitude, int frames, std::vector<QSizeLike> sizes = {}) {
    ProjectMRun result;
    std::thread thread([&] {
        ProjectMKind kind({ProjectMKind::systemPresetFolder()});
        // The first stock preset: a field lit by the sound.
        auto renderer = kind.makeRenderer(stockPresets(), 0);
        if (!renderer->start(kWidth, kHeight, &result.error)) return;
        Tone tone(440, amplitude);
        sizes.insert(sizes.begin(), QSizeLike{kWidth, kHeight});
        for (const QSizeLike& size : sizes) {
            renderer->resize(size.width, size.height);
            Surface frame(0, 0);
            run(*renderer, tone, frames, frame);
            result.frames.push_back(std::move(frame));
        }
    });
    thread.join();
    return result;
}

#define START_OR_SKIP(run)                                                                         \
    if ((run).frames.empty()) {                                                                    \
        if ((run).error.find("EGL") != std::string::npos) GTEST_SKIP() << (run).error;             \
        FAIL() << (run).error;                                                                     \
    }

TEST(ProjectMHost, DrawsFramesThatFollowTheSound) {
    const ProjectMRun quiet = renderProjectM(0.0, 60);
    START_OR_SKIP(quiet);
    const ProjectMRun loud = renderProjectM(0.8, 60);
    START_OR_SKIP(loud);
    const Surface& loudFrame = loud.frames.front();
    ASSERT_EQ(loudFrame.width(), kWidth);
    ASSERT_EQ(loudFrame.height(), kHeight);
    EXPECT_GT(nonBlackShare(loudFrame), 0.9) << "a loud tone lights the frame";
    EXPECT_GT(std::abs(meanBrightness(loudFrame) - meanBrightness(quiet.frames.front())), 1.0)
        << "silence and a tone give different pictures";
}

TEST(ProjectMHost, FollowsTheFrameSize) {
    const ProjectMRun r = renderProjectM(0.5, 30, {{320, 240}});
    START_OR_SKIP(r);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[1].width(), 320);
    EXPECT_EQ(r.frames[1].height(), 240);
    EXPECT_GT(nonBlackShare(r.frames[1]), 0.5);
}

TEST(ProjectMHost, AFolderWithoutPresetsDoesNotStart) {
    ProjectMKind kind({});
    auto renderer = kind.makeRenderer({"none", "/nonexistent/presets", {}}, 0);
    std::string error;
    EXPECT_FALSE(renderer->start(kWidth, kHeight, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ProjectMHost, SettingsFileRoundTripsAndClampsWhatItReads) {
    const auto file = std::filesystem::temp_directory_path() / "velmora-projectm-test.ini";
    std::filesystem::remove(file);
    EXPECT_EQ(loadProjectMSettings(file).presetSeconds, ProjectMSettings{}.presetSeconds);
    ProjectMSettings s;
    s.presetSeconds = 0;
    s.hardCuts = true;
    s.beatSensitivity = 2.5f;
    s.meshX = 48;
    s.meshY = 36;
    std::string error;
    ASSERT_TRUE(saveProjectMSettings(file, s, &error)) << error;
    const ProjectMSettings back = loadProjectMSettings(file);
    EXPECT_EQ(back.presetSeconds, 0);
    EXPECT_TRUE(back.hardCuts);
    EXPECT_FLOAT_EQ(back.beatSensitivity, 2.5f);
    EXPECT_EQ(back.meshX, 48);
    EXPECT_EQ(back.meshY, 36);
    velmora::ProfileFile ini = velmora::ProfileFile::load(file);
    ini.writeInteger("projectM", "MeshX", 100000);
    ASSERT_TRUE(ini.save(file));
    EXPECT_EQ(loadProjectMSettings(file).meshX, 128);
    std::filesystem::remove(file);
}

TEST(LibvisualHost, ListsTheActorsInMemoryAndWithGlWhereGlCanBeMade) {
    LibvisualKind kind;
    const std::vector<PluginEntry> actors = kind.findPlugins();
    std::vector<std::string> ids;
    for (const PluginEntry& a : actors)
        ids.push_back(a.id);
    for (const char* expected : {"lv_analyzer", "lv_scope", "oinksie", "jakdaw"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), expected), ids.end()) << expected;
    const bool gl = glContextsAvailable();
    for (const char* glActor : {"lv_gltest", "madspin", "lv_flower", "nastyfft"})
        EXPECT_EQ(std::find(ids.begin(), ids.end(), glActor) != ids.end(), gl) << glActor;
    ASSERT_FALSE(actors.empty());
    EXPECT_TRUE(std::is_sorted(actors.begin(), actors.end(),
                               [](auto& a, auto& b) { return a.name < b.name; }));
    EXPECT_EQ(kind.modules(actors.front()), std::vector<std::string>{actors.front().name});
}

// Each GL actor Debian ships draws a picture on a surfaceless EGL context
// (software GL), read back into the frame at the frame's size.
TEST(LibvisualHost, GlActorsDrawIntoTheFrame) {
    if (!EglContext::available()) GTEST_SKIP() << "no surfaceless EGL display";
    // lv_flower leaves a few blocks of its own behind at each run; held
    // loaded here (libvisual unloads an actor with its last instance), the
    // leak check can name it and its suppression applies.
    dlopen(VELMORA_LIBVISUAL_PLUGINS "/actor/actor_flower.so", RTLD_NOW | RTLD_NODELETE);
    LibvisualKind kind;
    for (const char* actor : {"lv_gltest", "madspin", "lv_flower", "nastyfft"}) {
        SCOPED_TRACE(actor);
        auto renderer = kind.makeRenderer({actor, {}, actor}, 0);
        std::string error;
        ASSERT_TRUE(renderer->start(kWidth, kHeight, &error)) << error;
        Tone tone(440, 0.6);
        Surface frame(0, 0);
        run(*renderer, tone, 20, frame);
        ASSERT_EQ(frame.width(), kWidth);
        ASSERT_EQ(frame.height(), kHeight);
        EXPECT_GT(nonBlackShare(frame), 0.05);
        if (std::string(actor) == "nastyfft") {
            renderer->resize(320, 240);
            run(*renderer, tone, 5, frame);
            EXPECT_EQ(frame.width(), 320);
            EXPECT_EQ(frame.height(), 240);
            EXPECT_GT(nonBlackShare(frame), 0.05);
        }
    }
}

// A preferred context kind that cannot be made gives way to EGL's, said on
// standard error once.
TEST(GlContext, AFailedPreferredContextFallsBackToEgl) {
    if (!EglContext::available()) GTEST_SKIP() << "no surfaceless EGL display";
    class Refusing : public GlContext {
    public:
        const char* kindName() const override { return "Test"; }

    protected:
        bool makeCurrent(GlProfile, std::string* error) override {
            *error = "refused";
            return false;
        }
    };
    std::thread([] {
        testing::internal::CaptureStderr();
        std::string error;
        std::unique_ptr<GlContext> context =
            openGlContext(std::make_unique<Refusing>(), 64, 32, GlProfile::Core33, &error);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(context) << error;
        EXPECT_STREQ(context->kindName(), "EGL");
        EXPECT_EQ(context->width(), 64);
        EXPECT_NE(said.find("Test's OpenGL: refused"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
        // Frames read back from it are the framebuffer's size.
        Surface frame(0, 0);
        context->readPixels(frame);
        EXPECT_EQ(frame.height(), 32);
    }).join();
}

namespace {

// The x of the analyzer's tallest lit column, or -1 when nothing is lit.
int tallestColumn(const Surface& s) {
    int best = -1, bestHeight = 0;
    for (int x = 0; x < s.width(); ++x) {
        int lit = 0;
        for (int y = 0; y < s.height(); ++y)
            lit += (s.pixel(x, y) & 0x00FFFFFFu) != 0;
        if (lit > bestHeight) {
            bestHeight = lit;
            best = x;
        }
    }
    return best;
}

} // namespace

// One analyzer fed a low tone, then a high tone, then silence: the lit bar
// follows the sound from one frame to the next.
TEST(LibvisualHost, TheAnalyzerLightsTheTonesBand) {
    LibvisualKind kind;
    auto renderer = kind.makeRenderer({"analyzer", {}, "lv_analyzer"}, 0);
    std::string error;
    ASSERT_TRUE(renderer->start(kWidth, kHeight, &error)) << error;
    Surface frame(0, 0);
    const auto peakOf = [&](double hz, double amplitude) {
        Tone tone(hz, amplitude);
        run(*renderer, tone, 3, frame);
        return tallestColumn(frame);
    };
    const int low = peakOf(500, 0.8);
    const int high = peakOf(5000, 0.8);
    const int middle = peakOf(1000, 0.8);
    const int quiet = peakOf(1000, 0.0);
    ASSERT_GE(low, 0);
    EXPECT_LT(low, middle);
    EXPECT_LT(middle, high);
    // Ten times the frequency, about ten times as far from the left edge.
    EXPECT_NEAR(double(high) / double(low), 10.0, 1.5);
    EXPECT_EQ(quiet, -1) << "silence lights no bar";
}
