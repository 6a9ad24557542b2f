// The settings of libvisual actors: each kind of parameter gets its editor
// and its values pass one check on the way to an actor (clamped into the
// actor's range, refused when of the wrong form); the real actors' own
// descriptions; the settings file; the stored values set at an actor's
// start, and a change reaching a running actor.
#include "vis/plugins/ActorParams.h"
#include "vis/plugins/LibvisualHost.h"

#include "common/ProfileFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

using namespace velmora;
using namespace velmora::vis;
using namespace velmora::vis::plugins;
using Type = ActorParam::Type;

namespace {

ActorParam paramOf(Type type, std::string value) {
    ActorParam p;
    p.name = "p";
    p.label = "p";
    p.type = type;
    p.value = std::move(value);
    return p;
}

ActorParam ranged(ActorParam p, double minimum, double maximum) {
    p.ranged = true;
    p.minimum = minimum;
    p.maximum = maximum;
    return p;
}

ActorParam withChoices(ActorParam p, std::vector<ActorParam::Choice> choices, bool check = false) {
    p.choices = std::move(choices);
    p.check = check;
    return p;
}

const ActorParam* find(const std::vector<ActorParam>& params, const std::string& name) {
    const auto it = std::find_if(params.begin(), params.end(),
                                 [&](const ActorParam& p) { return p.name == name; });
    return it == params.end() ? nullptr : &*it;
}

} // namespace

// Each kind of parameter: its editor, what a value becomes on its way in
// (nothing: refused), and that what it becomes goes through once more
// unchanged (the stored form is stable).
TEST(ActorParams, EachKindGetsItsEditorAndItsValuesAreCheckedOnTheWayIn) {
    const ActorParam size = ranged(paramOf(Type::Integer, "256"), 8, 512);
    const ActorParam check =
        withChoices(paramOf(Type::Integer, "1"), {{"false", "0"}, {"true", "1"}}, true);
    const ActorParam mode = withChoices(
        paramOf(Type::Integer, "0"), {{"Zoom ripple", "0"}, {"Blur only", "1"}, {"Scroll", "3"}});
    const ActorParam free = paramOf(Type::Integer, "0");
    const ActorParam gain = ranged(paramOf(Type::Float, "0.5"), 0, 2);
    const ActorParam rate = paramOf(Type::Double, "1.25");
    const ActorParam text = paramOf(Type::String, "hello");
    const ActorParam colour = paramOf(Type::Colour, "#7accff");
    struct Case {
        const ActorParam& param;
        ParamEditor editor;
        std::string in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {size, ParamEditor::Number, "64", "64"},
        {size, ParamEditor::Number, "9999", "512"}, // clamped into the actor's range
        {size, ParamEditor::Number, "-3", "8"},
        {size, ParamEditor::Number, "$10", "16"}, // the profile files' hexadecimal
        {size, ParamEditor::Number, "12abc", std::nullopt},
        {free, ParamEditor::Number, "-2147483648", "-2147483648"},
        {free, ParamEditor::Number, "2147483648", std::nullopt}, // beyond 32 bits
        {check, ParamEditor::Check, "0", "0"},
        {check, ParamEditor::Check, "2", std::nullopt}, // not one of its values
        {mode, ParamEditor::Choice, "3", "3"},
        {mode, ParamEditor::Choice, "2", std::nullopt},
        {gain, ParamEditor::Real, "1.5", "1.5"},
        {gain, ParamEditor::Real, "7", "2"},
        {gain, ParamEditor::Real, "0.1", "0.1"}, // the float's shortest text, not 0.100000001
        {gain, ParamEditor::Real, "nan", std::nullopt},
        {gain, ParamEditor::Real, "1,5", std::nullopt},
        {rate, ParamEditor::Real, "0.1", "0.1"},
        {rate, ParamEditor::Real, "1e400", std::nullopt},
        {text, ParamEditor::Text, " two  words ", " two  words "},
        {text, ParamEditor::Text, "line\nbreak", std::nullopt},
        {colour, ParamEditor::Colour, "#FF0000", "#ff0000"},
        {colour, ParamEditor::Colour, "red", std::nullopt},
        {colour, ParamEditor::Colour, "#ff00", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param.value + " <- " + c.in);
        EXPECT_EQ(editorFor(c.param), c.editor);
        const std::optional<std::string> out = normalise(c.param, c.in);
        EXPECT_EQ(out, c.out);
        if (out) {
            EXPECT_EQ(normalise(c.param, *out), out) << "stable";
        }
    }
    // The typed values the editors hold and their texts, both ways.
    EXPECT_EQ(integerOf(integerText(-42)), -42);
    EXPECT_EQ(colourOf(colourText(0x7ACCFF)), 0x7ACCFFu);
    EXPECT_EQ(realOf(realText(1.0 / 3.0, Type::Double)), 1.0 / 3.0);
    EXPECT_EQ(float(*realOf(realText(double(1.0f / 3.0f), Type::Float))), 1.0f / 3.0f);
}

TEST(ActorParams, SettingsFileKeepsEachActorsValuesInItsOwnSection) {
    test::TempDir dir;
    const auto file = std::filesystem::path(dir.path()) / "VisPlugins" / "libvisual.ini";
    std::string error;
    ASSERT_TRUE(
        saveActorSettings(file, "bumpscope", {{"light size", "64"}, {"color", "#ff0000"}}, &error))
        << error;
    ASSERT_TRUE(saveActorSettings(file, "sayer", {{"text", " \"quoted\" "}}, &error)) << error;
    ASSERT_TRUE(saveActorSettings(file, "bumpscope", {{"light size", "128"}}, &error)) << error;
    EXPECT_EQ(loadActorSettings(file, "bumpscope"),
              (ParamSettings{{"light size", "128"}, {"color", "#ff0000"}}));
    EXPECT_EQ(loadActorSettings(file, "sayer"), (ParamSettings{{"text", " \"quoted\" "}}));
    EXPECT_TRUE(loadActorSettings(file, "oinksie").empty());
    // Names a profile file cannot hold as keys are not written (they would
    // read back as another key, a section or a comment).
    ASSERT_TRUE(saveActorSettings(file, "odd", {{"a=b", "1"}, {"[x", "1"}, {"ok", "1"}}, &error));
    EXPECT_EQ(loadActorSettings(file, "odd"), (ParamSettings{{"ok", "1"}}));
    // Stored values over an actor's own: normalised, unknown names left out.
    std::vector<ActorParam> params{ranged(paramOf(Type::Integer, "256"), 8, 512)};
    params[0].name = "light size";
    applySettings(params, {{"light size", "9999"}, {"gone", "1"}});
    EXPECT_EQ(settingsOf(params), (ParamSettings{{"light size", "512"}}));
    // A file in the way of the folder: refused with the reason, nothing lost.
    const auto blocked = std::filesystem::path(dir.path()) / "blocked";
    std::ofstream(blocked) << "x";
    EXPECT_FALSE(saveActorSettings(blocked / "libvisual.ini", "bumpscope", {{"a", "1"}}, &error));
    EXPECT_FALSE(error.empty());
}

// The actors' own descriptions, read on this thread from an instance made
// for it (none of these runs here).
TEST(LibvisualParams, TheActorsDescribeTheirParametersWithTheirPanelsHints) {
    LibvisualKind kind;
    std::vector<ActorParam> params;
    std::string error;
    ASSERT_TRUE(kind.parameters({"Bumpscope", {}, "bumpscope"}, params, &error)) << error;
    const ActorParam* size = find(params, "light size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->type, Type::Integer);
    EXPECT_TRUE(size->ranged);
    EXPECT_EQ(size->minimum, 8);
    EXPECT_EQ(size->maximum, 512);
    EXPECT_EQ(size->label, "Light size:");
    EXPECT_EQ(editorFor(*size), ParamEditor::Number);
    const ActorParam* colour = find(params, "color");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(editorFor(*colour), ParamEditor::Colour);
    EXPECT_EQ(colour->label, "Color") << "its name, as a label starts";
    EXPECT_TRUE(colourOf(colour->value).has_value());
    const ActorParam* cycle = find(params, "color cycle");
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(editorFor(*cycle), ParamEditor::Check);
    EXPECT_EQ(cycle->label, "Cycling colors");

    ASSERT_TRUE(kind.parameters({"Jakdaw", {}, "jakdaw"}, params, &error)) << error;
    const ActorParam* zoom = find(params, "zoom mode");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(editorFor(*zoom), ParamEditor::Choice);
    ASSERT_GE(zoom->choices.size(), 2u);
    EXPECT_EQ(zoom->choices[0].label, "Zoom ripple");

    // An actor without parameters: an empty list, no failure.
    ASSERT_TRUE(kind.parameters({"Scope", {}, "lv_scope"}, params, &error)) << error;
    EXPECT_TRUE(params.empty());
    EXPECT_FALSE(kind.parameters({"None", {}, "no_such_actor"}, params, &error));
}

namespace {

// The mean of each colour channel of a frame.
struct Mean {
    double r = 0, g = 0, b = 0;
};
Mean meanOf(const Surface& s) {
    Mean m;
    const double n = std::max(1, s.width() * s.height());
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const std::uint32_t p = s.pixel(x, y);
            m.r += double(p >> 16 & 0xFF) / n;
            m.g += double(p >> 8 & 0xFF) / n;
            m.b += double(p & 0xFF) / n;
        }
    return m;
}

Mean render(Renderer& r, int frames) {
    std::vector<std::int16_t> samples(1024);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(8000 * std::sin(double(i / 2) * 2 * std::numbers::pi / 64));
    Surface frame(0, 0);
    for (int i = 0; i < frames; ++i) {
        r.addAudio({samples.data(), 512, 2, 44100});
        EXPECT_TRUE(r.render(frame));
    }
    return meanOf(frame);
}

} // namespace

// The stored values are set when the actor starts, and a change while it
// runs is seen in its next frames: bumpscope's light in the stored red,
// then in blue.
TEST(LibvisualParams, StoredValuesAtStartAndChangesWhileRunningReachTheActor) {
    test::TempDir dir;
    const auto file = std::filesystem::path(dir.path()) / "libvisual.ini";
    std::string error;
    ASSERT_TRUE(
        saveActorSettings(file, "bumpscope", {{"color cycle", "0"}, {"color", "#ff0000"}}, &error));
    LibvisualKind kind(file);
    auto renderer = kind.makeRenderer({"Bumpscope", {}, "bumpscope"}, 0);
    ASSERT_TRUE(renderer->start(200, 100, &error)) << error;
    const Mean red = render(*renderer, 20);
    EXPECT_GT(red.r, 4 * red.b) << red.r << " " << red.b;
    renderer->setParameters({{"color", "#0000ff"}, {"light size", "-5"}, {"unknown", "1"}});
    const Mean blue = render(*renderer, 20);
    EXPECT_GT(blue.b, 4 * blue.r) << blue.r << " " << blue.b;
}
