// Feeds arbitrary bytes to the DSP plug-ins' settings file (dsp.ini) with a
// real LADSPA plug-in running: its stored control values are set on the
// module, the module's values are taken back and saved, and the saved file is
// read into a second session, which must set the same values.

#include "FuzzFile.h"
#include "audio/ladspa/LadspaHost.h"
#include "options/dsp/DspSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Plug-ins whose module 0 has several ranged input controls, then the
// example amplifier with one; the first one there runs.
constexpr const char* kPlugins[] = {"/usr/lib/ladspa/gverb_1216.so",
                                    "/usr/lib/ladspa/dyson_compress_1403.so",
                                    "/usr/lib/ladspa/amp.so"};

struct Running {
    audio::ladspa::Host host;
    std::uint32_t plugin = 0;
    std::vector<audio::ladspa::ControlPort> defaults;
};

Running& running() {
    static Running* r = [] {
        auto* made = new Running;
        for (const char* file : kPlugins) {
            if (!std::filesystem::exists(file)) continue;
            made->plugin = made->host.load(file);
            if (made->plugin && made->host.start(made->plugin, 0)) break;
            made->plugin = 0;
        }
        if (made->plugin) made->defaults = made->host.controls(made->plugin);
        return made;
    }();
    return *r;
}

std::vector<float> inputValues(const Running& r) {
    std::vector<float> values;
    for (const auto& port : r.host.controls(r.plugin))
        if (!port.output) values.push_back(port.value);
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    static const auto path = fuzz::scratchFile("dsp.ini");
    fuzz::writeInput(path, data, size);
    Running& r = running();
    const auto reset = [&r] {
        for (const auto& port : r.defaults)
            if (!port.output) r.host.setControl(r.plugin, port.port, port.value);
    };

    // As the tab does: the stored values set on the started module, the
    // module's values taken back at the end and the file saved.
    options::DspSettings settings(path);
    if (r.plugin) {
        reset();
        (void)settings.apply(r.host, r.plugin);
        settings.remember(r.host, r.plugin);
    }
    if (!settings.save()) std::abort();

    // The next run sets the same values from the saved file.
    if (r.plugin) {
        const std::vector<float> kept = inputValues(r);
        reset();
        options::DspSettings next(path);
        (void)next.apply(r.host, r.plugin);
        if (inputValues(r) != kept) std::abort();
    }
    std::filesystem::remove(path);
    return 0;
}
