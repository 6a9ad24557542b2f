#pragma once
// The DSP plug-in host on LADSPA. A shared library (".so") holding LADSPA
// descriptors is a "plug-in"; each descriptor is one of its "modules",
// identified by its UniqueID (labels repeat across libraries).
//
// The calls mirror the player's plug-in host: load a library (handle 0 when
// it is missing or not LADSPA), start one module, run it on a channel's
// sound, read and change its control ports (a window builds its "Config"
// dialog from them), free it.
//
// Threads: every method is thread-safe. process() runs on the engine's
// update thread under the channel's mutex and takes only the plug-in's own
// mutex, held by the other calls just long enough to change a value, so a
// window changing a control never stalls the sound for long. Loading and
// starting (dlopen, instantiate) happen on the caller's thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace audio::ladspa {

// Version of the host, as GetVersion reports it: the LADSPA interface
// version it speaks (1.1) in the high word, the host's revision in the low.
inline constexpr std::uint32_t kHostVersion = 0x00010001u;

struct ControlPort {
    unsigned long port = 0; // index among the descriptor's ports
    std::string name;
    bool output = false;                   // a value the plug-in reports (a meter), not a setting
    std::optional<float> minimum, maximum; // already scaled by the rate if asked
    float defaultValue = 0;
    bool toggled = false, integer = false, logarithmic = false;
    float value = 0; // the current value
};

struct ModuleInfo {
    unsigned long uniqueId = 0;
    std::string label, name, maker;
    unsigned audioInputs = 0, audioOutputs = 0;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static std::uint32_t getVersion() { return kHostVersion; }

    // Frees every plug-in.
    void free();

    // Loads a LADSPA library; 0 when the file is missing, cannot be loaded,
    // has no "ladspa_descriptor" entry or no descriptor at all.
    std::uint32_t load(const std::filesystem::path& file);
    // Stops and unloads the plug-in; false for an unknown handle.
    bool freeDSP(std::uint32_t handle);

    int getModuleCount(std::uint32_t handle) const; // -1 for an unknown handle
    std::optional<std::string> getModuleName(std::uint32_t handle, int module) const;
    std::optional<ModuleInfo> getModuleInfo(std::uint32_t handle, int module) const;
    // The index of the module with this UniqueID, -1 when it has none.
    int findModule(std::uint32_t handle, unsigned long uniqueId) const;

    // Starts module `module` (a descriptor index): instances are made,
    // connected and activated for the channel layout of the first process()
    // (or again when the rate or channel count changes). A running module is
    // stopped first. False for an unknown handle or module, or a module with
    // no audio input or output.
    bool start(std::uint32_t handle, int module);

    // The running module's control ports with their current values.
    std::vector<ControlPort> controls(std::uint32_t handle) const;
    // Sets an input control port (clamped to its range); false when the
    // handle, module or port does not fit.
    bool setControl(std::uint32_t handle, unsigned long port, float value);

    // Runs the started module over `frames` interleaved frames in place. A
    // module with one input and one output runs once per channel (an
    // instance each); one with n inputs and outputs takes channels n at a
    // time. False (the sound untouched) when nothing is started.
    bool process(std::uint32_t handle, float* samples, std::size_t frames, std::uint32_t channels,
                 std::uint32_t rate);

    // Reads a library's description without starting it. False when it is
    // not a LADSPA library; the name is then empty.
    bool pluginInfoLoad(const std::filesystem::path& file);
    // The description's name: the first module's name, or the file name
    // when that is empty.
    std::string pluginInfoGetName() const;

private:
    struct Plugin;
    std::shared_ptr<Plugin> find(std::uint32_t handle) const;

    mutable std::mutex mutex_; // the table and the description
    std::unordered_map<std::uint32_t, std::shared_ptr<Plugin>> plugins_;
    std::uint32_t next_ = 1;
    std::string infoName_;
};

} // namespace audio::ladspa
