// Feeds arbitrary bytes to the visualisation actors' settings file
// (VisPlugins/libvisual.ini): every section's settings are put into a set of
// parameters of each kind (ranged, check box, choices, float, double, text,
// colour), each value must then be one the parameter takes as it is, and
// what is saved must come back the same in the next run.

#include "FuzzFile.h"
#include "common/ProfileFile.h"
#include "vis/plugins/ActorParams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using velmora::vis::plugins::ActorParam;
using Type = ActorParam::Type;

std::vector<ActorParam> parameters() {
    std::vector<ActorParam> params(8);
    params[0] = {
        .name = "zoom", .type = Type::Integer, .ranged = true, .minimum = -5, .maximum = 10};
    params[0].value = "0";
    params[1] = {.name = "mirror", .type = Type::Integer, .check = true};
    params[1].value = "1";
    params[2] = {.name = "mode", .type = Type::Integer};
    params[2].choices = {{"Ripple", "0"}, {"Spin", "1"}, {"Flat", "$10"}};
    params[2].value = "0";
    params[3] = {.name = "speed", .type = Type::Float, .ranged = true, .minimum = -1, .maximum = 1};
    params[3].value = "0.5";
    params[4] = {.name = "depth", .type = Type::Double};
    params[4].value = "2.25";
    params[5] = {.name = "title", .type = Type::String};
    params[5].value = "Jess";
    params[6] = {.name = "color", .type = Type::Colour};
    params[6].value = "#ff8000";
    params[7] = {.name = "rate", .type = Type::Float};
    params[7].choices = {{"Slow", "0.25"}, {"Fast", "4"}};
    params[7].value = "0.25";
    return params;
}

std::vector<std::string> valuesOf(const std::vector<ActorParam>& params) {
    std::vector<std::string> values;
    for (const ActorParam& p : params)
        values.push_back(p.value);
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace vp = velmora::vis::plugins;
    static const auto path = velmora::fuzz::scratchFile("libvisual.ini");
    velmora::fuzz::writeInput(path, data, size);

    std::vector<std::string> actors = velmora::ProfileFile::load(path).sections();
    if (actors.size() > 8) actors.resize(8);
    actors.push_back("jess");
    for (const std::string& actor : actors) {
        std::vector<ActorParam> params = parameters();
        vp::applySettings(params, vp::loadActorSettings(path, actor));
        // Every value is one its parameter takes unchanged.
        for (const ActorParam& p : params) {
            (void)vp::editorFor(p);
            const auto again = vp::normalise(p, p.value);
            if (!again || *again != p.value) std::abort();
        }
        // Saved and read in the next run, the values are the same.
        std::string error;
        if (!vp::saveActorSettings(path, actor, vp::settingsOf(params), &error)) continue;
        std::vector<ActorParam> next = parameters();
        vp::applySettings(next, vp::loadActorSettings(path, actor));
        if (valuesOf(next) != valuesOf(params)) std::abort();
    }
    std::filesystem::remove(path);
    return 0;
}
