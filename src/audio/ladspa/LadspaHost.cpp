/*
 * Opens LADSPA shared libraries, starts one of their descriptors and runs it over interleaved
 * sound in place. Calls that take a handle turn it into a shared reference under mutex_; those
 * that touch the running module then lock the plug-in's own m, so processing does not hold the
 * table. A library is loaded first, then a module is started, which sorts its ports and makes
 * instances. process() deals the channels out to those instances and makes them again when the
 * rate or channel count differs. Input controls live in one array that the instances read through
 * their connected ports.
 */
#include "audio/ladspa/LadspaHost.h"

#include <dlfcn.h>
#include <ladspa.h>

#include <algorithm>
#include <cmath>

namespace audio::ladspa {

namespace {

constexpr std::size_t kBlock = 1024;  // frames per run() call
constexpr float kDefaultRate = 44100; // for ranges before the first process()

struct Library {
    void* dl = nullptr;
    // These point into the library's own memory, so they are valid only while dl stays open.
    std::vector<const LADSPA_Descriptor*> descriptors;
    std::filesystem::path file;

    ~Library() {
        if (dl) dlclose(dl);
    }

    static std::unique_ptr<Library> open(const std::filesystem::path& file) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
        // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call,
        // and RTLD_LOCAL keeps the entry name that LADSPA libraries share out of the global symbol
        // scope.
        void* dl = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!dl) return nullptr;
        auto lib = std::make_unique<Library>();
        // From here on the Library owns the handle, so the early returns below close it through
        // the destructor.
        lib->dl = dl;
        lib->file = file;
        auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(dl, "ladspa_descriptor"));
        if (!entry) return nullptr;
        // LADSPA gives no count: indices are asked for from 0 upwards until the entry function
        // returns null.
        for (unsigned long i = 0;; ++i) {
            const LADSPA_Descriptor* d = entry(i);
            if (!d) break;
            lib->descriptors.push_back(d);
        }
        if (lib->descriptors.empty()) return nullptr;
        return lib;
    }
};

std::string text(const char* s) {
    // Building a std::string from a null pointer is undefined, so a null text becomes an empty
    // one.
    return s ? s : "";
}

// The port's range and default as the hints describe them.
ControlPort describe(const LADSPA_Descriptor* d, unsigned long port, float rate) {
    ControlPort c;
    c.port = port;
    c.name = text(d->PortNames ? d->PortNames[port] : nullptr);
    c.output = LADSPA_IS_PORT_OUTPUT(d->PortDescriptors[port]);
    const LADSPA_PortRangeHint& h = d->PortRangeHints[port];
    const auto hints = h.HintDescriptor;
    // With the sample-rate hint the bounds are fractions of the rate: an upper bound of 0.5 at
    // 44100 becomes 22050.
    const float scale = LADSPA_IS_HINT_SAMPLE_RATE(hints) ? rate : 1.0f;
    if (LADSPA_IS_HINT_BOUNDED_BELOW(hints)) c.minimum = h.LowerBound * scale;
    if (LADSPA_IS_HINT_BOUNDED_ABOVE(hints)) c.maximum = h.UpperBound * scale;
    c.toggled = LADSPA_IS_HINT_TOGGLED(hints);
    c.integer = LADSPA_IS_HINT_INTEGER(hints);
    c.logarithmic = LADSPA_IS_HINT_LOGARITHMIC(hints);
    // A missing lower bound counts as 0 and a missing upper bound as the lower one, so the
    // defaults below always have two ends to work from.
    const float lo = c.minimum.value_or(0.0f), hi = c.maximum.value_or(lo);
    // Weighs the two ends, geometrically for logarithmic ports: for 20 to 20000 the middle is
    // about 632, where the linear middle would be 10010. The logarithm needs both ends above 0,
    // otherwise the linear form is used.
    auto between = [&](float weight) {
        if (c.logarithmic && lo > 0 && hi > 0)
            return std::exp(std::log(lo) * (1 - weight) + std::log(hi) * weight);
        return lo * (1 - weight) + hi * weight;
    };
    float def = 0;
    switch (hints & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM:
        def = lo;
        break;
    case LADSPA_HINT_DEFAULT_LOW:
        def = between(0.25f);
        break;
    case LADSPA_HINT_DEFAULT_MIDDLE:
        def = between(0.5f);
        break;
    case LADSPA_HINT_DEFAULT_HIGH:
        def = between(0.75f);
        break;
    case LADSPA_HINT_DEFAULT_MAXIMUM:
        def = hi;
        break;
    case LADSPA_HINT_DEFAULT_0:
        def = 0;
        break;
    case LADSPA_HINT_DEFAULT_1:
        def = 1;
        break;
    case LADSPA_HINT_DEFAULT_100:
        def = 100;
        break;
    case LADSPA_HINT_DEFAULT_440:
        def = 440;
        break;
    default: // no default: the lower bound, else 0 within the range
        def = c.minimum ? *c.minimum : (c.maximum ? std::min(0.0f, *c.maximum) : 0.0f);
    }
    // A weighted default can fall between whole numbers: the low default of 0 to 10 is 2.5, which
    // rounds to 3.
    if (c.integer) def = std::round(def);
    c.defaultValue = def;
    c.value = def;
    return c;
}

} // namespace

struct Host::Plugin {
    std::mutex m;
    std::unique_ptr<Library> lib;
    int module = -1;
    // Null while no module is started; otherwise it points into lib, which therefore has to stay
    // open as long as instances exist.
    const LADSPA_Descriptor* d = nullptr;
    std::vector<ControlPort> controls;
    // Instances hold raw pointers into this array, so it may be resized only after teardown() and
    // before prepare().
    std::vector<float> inputValues; // by port index, shared by all instances
    std::vector<unsigned long> audioIn, audioOut;

    struct Instance {
        LADSPA_Handle h = nullptr;
        std::vector<float> outputValues;           // by port index
        std::vector<std::vector<float>> ins, outs; // by audio port
    };
    std::vector<Instance> instances;
    std::uint32_t rate = 0, channels = 0;
    // Set when process() cannot get instances for a layout, so that it does not try again on every
    // block; start() clears it.
    bool instanceFailed = false;

    // The destructor body runs before the members go, so the plug-in's cleanup code is still
    // loaded when it is called. If nothing was started there are no instances and d is not
    // touched.
    ~Plugin() { teardown(); }

    void teardown() {
        for (Instance& in : instances) {
            // deactivate is optional in LADSPA, while start() has already checked that cleanup
            // exists. It must come before cleanup.
            if (d->deactivate) d->deactivate(in.h);
            d->cleanup(in.h);
        }
        instances.clear();
        // Zero matches no layout that process() accepts, so its next comparison leads to
        // prepare().
        rate = channels = 0;
    }

    // Makes the instances for this layout; false when the plug-in refuses.
    bool prepare(std::uint32_t newChannels, std::uint32_t newRate) {
        teardown();
        const std::size_t group = audioIn.size();
        // Rounds up so that leftover channels get an instance too: 5 channels with 2 inputs per
        // instance give (5 + 1) / 2 = 3. The division relies on start() refusing modules without
        // audio inputs.
        const std::size_t count = (newChannels + group - 1) / group;
        for (std::size_t k = 0; k < count; ++k) {
            Instance in;
            in.h = d->instantiate(d, newRate);
            if (!in.h) {
                teardown();
                return false;
            }
            // Sized by the total port count so that a port number can be used directly as the
            // index.
            in.outputValues.assign(d->PortCount, 0.0f);
            in.ins.assign(audioIn.size(), std::vector<float>(kBlock, 0.0f));
            in.outs.assign(audioOut.size(), std::vector<float>(kBlock, 0.0f));
            for (std::size_t j = 0; j < audioIn.size(); ++j)
                d->connect_port(in.h, audioIn[j], in.ins[j].data());
            for (std::size_t j = 0; j < audioOut.size(); ++j)
                d->connect_port(in.h, audioOut[j], in.outs[j].data());
            for (const ControlPort& c : controls)
                d->connect_port(in.h, c.port,
                                c.output ? &in.outputValues[c.port] : &inputValues[c.port]);
            // Activated only after the ports are connected.
            if (d->activate) d->activate(in.h);
            // Moving the vectors hands over their heap buffers unchanged, so the addresses given
            // to connect_port stay valid here and when instances grows.
            instances.push_back(std::move(in));
        }
        rate = newRate;
        channels = newChannels;
        return true;
    }
};

Host::Host() = default;

Host::~Host() {
    free();
}

void Host::free() {
    std::lock_guard<std::mutex> lock(mutex_);
    plugins_.clear();
}

// Returns a counted reference, so mutex_ is held just for the lookup and the plug-in outlives a
// concurrent freeDSP() until the caller is done.
std::shared_ptr<Host::Plugin> Host::find(std::uint32_t handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = plugins_.find(handle);
    return it == plugins_.end() ? nullptr : it->second;
}

std::uint32_t Host::load(const std::filesystem::path& file) {
    // Opened before the lock is taken, so a slow library load does not block other handles.
    auto lib = Library::open(file);
    if (!lib) return 0;
    auto plugin = std::make_shared<Plugin>();
    plugin->lib = std::move(lib);
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint32_t handle = next_++;
    // Handle 0 means failure to callers, so the counter skips it when it wraps.
    if (next_ == 0) next_ = 1;
    plugins_[handle] = std::move(plugin);
    return handle;
}

bool Host::freeDSP(std::uint32_t handle) {
    // Declared outside the locked scope so that, if this is the last reference, instance cleanup
    // and dlclose run after mutex_ is released.
    std::shared_ptr<Plugin> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = plugins_.find(handle);
        if (it == plugins_.end()) return false;
        gone = std::move(it->second);
        plugins_.erase(it);
    }
    // A process() running now keeps its own reference; the library closes
    // when the last one goes.
    return true;
}

int Host::getModuleCount(std::uint32_t handle) const {
    auto p = find(handle);
    return p ? int(p->lib->descriptors.size()) : -1;
}

std::optional<ModuleInfo> Host::getModuleInfo(std::uint32_t handle, int module) const {
    auto p = find(handle);
    if (!p || module < 0 || std::size_t(module) >= p->lib->descriptors.size()) return std::nullopt;
    // The descriptor list is filled before the plug-in enters the table and not changed
    // afterwards, so reading it needs no lock on m.
    const LADSPA_Descriptor* d = p->lib->descriptors[std::size_t(module)];
    ModuleInfo info;
    info.uniqueId = d->UniqueID;
    info.label = text(d->Label);
    info.name = text(d->Name);
    info.maker = text(d->Maker);
    for (unsigned long i = 0; i < d->PortCount; ++i) {
        auto pd = d->PortDescriptors[i];
        if (!LADSPA_IS_PORT_AUDIO(pd)) continue;
        if (LADSPA_IS_PORT_INPUT(pd)) ++info.audioInputs;
        if (LADSPA_IS_PORT_OUTPUT(pd)) ++info.audioOutputs;
    }
    return info;
}

std::optional<std::string> Host::getModuleName(std::uint32_t handle, int module) const {
    auto info = getModuleInfo(handle, module);
    if (!info) return std::nullopt;
    return info->name;
}

int Host::findModule(std::uint32_t handle, unsigned long uniqueId) const {
    auto p = find(handle);
    if (!p) return -1;
    for (std::size_t i = 0; i < p->lib->descriptors.size(); ++i)
        if (p->lib->descriptors[i]->UniqueID == uniqueId) return int(i);
    return -1;
}

bool Host::start(std::uint32_t handle, int module) {
    auto p = find(handle);
    if (!p || module < 0 || std::size_t(module) >= p->lib->descriptors.size()) return false;
    const LADSPA_Descriptor* d = p->lib->descriptors[std::size_t(module)];
    // These four are called without a check later on; activate and deactivate may be null.
    if (!d->instantiate || !d->connect_port || !d->run || !d->cleanup) return false;
    std::vector<unsigned long> ins, outs;
    std::vector<ControlPort> controls;
    for (unsigned long i = 0; i < d->PortCount; ++i) {
        auto pd = d->PortDescriptors[i];
        if (LADSPA_IS_PORT_AUDIO(pd))
            (LADSPA_IS_PORT_INPUT(pd) ? ins : outs).push_back(i);
        else if (LADSPA_IS_PORT_CONTROL(pd))
            controls.push_back(describe(d, i, kDefaultRate));
    }
    // Refused before the lock and the teardown, so a module that is already running keeps playing.
    if (ins.empty() || outs.empty()) return false;

    std::lock_guard<std::mutex> lock(p->m);
    if (p->d) p->teardown();
    p->d = d;
    p->module = module;
    p->audioIn = std::move(ins);
    p->audioOut = std::move(outs);
    p->controls = std::move(controls);
    // The old instances are gone by now, so nothing points into the array while it is reallocated;
    // prepare() below connects to the new storage.
    p->inputValues.assign(d->PortCount, 0.0f);
    for (const ControlPort& c : p->controls)
        if (!c.output) p->inputValues[c.port] = c.value;
    p->instanceFailed = false;
    // Instantiated now for a stereo channel at the usual rate, so a refusal
    // shows at once; process() makes them again for another layout.
    if (!p->prepare(2, std::uint32_t(kDefaultRate))) {
        p->d = nullptr;
        p->module = -1;
        return false;
    }
    return true;
}

std::vector<ControlPort> Host::controls(std::uint32_t handle) const {
    auto p = find(handle);
    if (!p) return {};
    std::lock_guard<std::mutex> lock(p->m);
    std::vector<ControlPort> out = p->controls;
    // Meters are reported from the first instance only, although each instance has its own; inputs
    // come from the shared array, not from the value stored by describe().
    for (ControlPort& c : out)
        c.value = c.output ? (p->instances.empty() ? 0.0f : p->instances[0].outputValues[c.port])
                           : p->inputValues[c.port];
    return out;
}

bool Host::setControl(std::uint32_t handle, unsigned long port, float value) {
    auto p = find(handle);
    // NaN and infinities are refused before they can reach the plug-in.
    if (!p || !std::isfinite(value)) return false;
    std::lock_guard<std::mutex> lock(p->m);
    for (ControlPort& c : p->controls) {
        if (c.port != port) continue;
        if (c.output) return false;
        // For an integer port from 0 to 10, a value of 12.7 is first limited to 10 and 3.6 is
        // rounded to 4. Toggles end as exactly 0 or 1.
        if (c.minimum) value = std::max(value, *c.minimum);
        if (c.maximum) value = std::min(value, *c.maximum);
        if (c.integer) value = std::round(value);
        if (c.toggled) value = value > 0 ? 1.0f : 0.0f;
        // Ports are connected to this element, so all instances see the new value at their next
        // run() without reconnecting.
        p->inputValues[port] = value;
        return true;
    }
    return false;
}

bool Host::process(std::uint32_t handle, float* samples, std::size_t frames, std::uint32_t channels,
                   std::uint32_t rate) {
    auto p = find(handle);
    if (!p || channels == 0 || rate == 0) return false;
    std::lock_guard<std::mutex> lock(p->m);
    if (!p->d || p->instanceFailed) return false;
    if (p->rate != rate || p->channels != channels) {
        if (!p->prepare(channels, rate)) {
            p->instanceFailed = true;
            return false;
        }
    }
    const std::size_t group = p->audioIn.size();
    // The port buffers hold kBlock frames, so longer input goes in pieces: 2500 frames run as
    // 1024, 1024 and 452.
    for (std::size_t at = 0; at < frames; at += kBlock) {
        const std::size_t n = std::min(kBlock, frames - at);
        float* block = samples + at * channels;
        for (std::size_t k = 0; k < p->instances.size(); ++k) {
            Plugin::Instance& in = p->instances[k];
            for (std::size_t j = 0; j < group; ++j) {
                // Instance k owns channels k * group onwards: with group 2, instance 1 takes
                // channels 2 and 3. Inputs beyond the last channel are fed silence.
                const std::size_t ch = k * group + j;
                float* buf = in.ins[j].data();
                if (ch < channels)
                    for (std::size_t i = 0; i < n; ++i)
                        buf[i] = block[i * channels + ch];
                else
                    std::fill(buf, buf + n, 0.0f);
            }
            p->d->run(in.h, n);
            // Outputs beyond the number of inputs are dropped, and with fewer outputs than inputs
            // the remaining channels keep their original samples.
            for (std::size_t j = 0; j < std::min(group, p->audioOut.size()); ++j) {
                const std::size_t ch = k * group + j;
                if (ch >= channels) break;
                const float* buf = in.outs[j].data();
                for (std::size_t i = 0; i < n; ++i)
                    block[i * channels + ch] = buf[i];
            }
        }
    }
    return true;
}

bool Host::pluginInfoLoad(const std::filesystem::path& file) {
    auto lib = Library::open(file);
    std::string name;
    if (lib) {
        // front() is valid because open() rejects a library without descriptors. The name is
        // copied, as the library closes again on return.
        name = text(lib->descriptors.front()->Name);
        if (name.empty()) name = file.filename().string();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Also stored after a failure, so an earlier library's name does not linger.
    infoName_ = name;
    return lib != nullptr;
}

std::string Host::pluginInfoGetName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return infoName_;
}

} // namespace audio::ladspa
