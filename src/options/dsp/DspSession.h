#pragma once
// The plug-in running on the player's channels, as the "Dsp Plugins" tab
// drives it: starting an entry frees the one running, loads the file, starts
// its first module and puts back the control values kept for it.

#include "audio/ladspa/LadspaHost.h"
#include "options/dsp/DspSettings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::options {

// What the tab shows of the running plug-in.
struct DspStatus {
    bool running = false;
    std::string name = "No Plugin";
    std::string version = "0";
    std::vector<std::string> modules{"None"};
};

class DspSession {
public:
    // `host` outlives the session; `settingsFile` is dsp.ini.
    DspSession(audio::ladspa::Host& host, std::filesystem::path settingsFile);
    ~DspSession();
    DspSession(const DspSession&) = delete;
    DspSession& operator=(const DspSession&) = delete;

    // Frees the running plug-in; then, for a file, loads it and starts its
    // module 0. A file that is no plug-in shows as no plug-in at all ("No
    // Plugin", version "0") with an empty module list.
    DspStatus start(const std::optional<std::filesystem::path>& file);
    void stop();
    // The running plug-in's handle in the host, 0 for none.
    std::uint32_t plugin() const { return plugin_; }

    std::vector<audio::ladspa::ControlPort> controls() const;
    bool setControl(unsigned long port, float value);
    // Keeps the running module's values and writes dsp.ini.
    bool saveSettings(std::string* error = nullptr);

private:
    audio::ladspa::Host& host_;
    DspSettings settings_;
    std::uint32_t plugin_ = 0;
};

} // namespace velmora::options
