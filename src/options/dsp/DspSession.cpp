/*
 * Runs at most one plug-in on the host and links it with its stored control values. start() first
 * calls stop(), so the old handle is freed before a new one is loaded, and stored values are
 * applied only once module 0 has started. stop() stores nothing: changed values are kept only if
 * saveSettings() ran before it.
 */
#include "options/dsp/DspSession.h"

namespace velmora::options {

DspSession::DspSession(audio::ladspa::Host& host, std::filesystem::path settingsFile)
    : host_(host), settings_(std::move(settingsFile)) {}

DspSession::~DspSession() {
    stop();
}

void DspSession::stop() {
    if (plugin_ != 0) host_.freeDSP(plugin_);
    plugin_ = 0;
}

DspStatus DspSession::start(const std::optional<std::filesystem::path>& file) {
    stop();
    DspStatus status;
    if (!file) return status;
    // Drops the default "None" entry, which stays only when no file is given.
    status.modules.clear();
    const std::uint32_t handle = host_.load(*file);
    if (handle == 0) return status;
    plugin_ = handle;
    // A module without audio ports (a generator) cannot run on a channel:
    // the library still shows as loaded, and the sound passes unchanged.
    if (host_.start(plugin_, 0)) settings_.apply(host_, plugin_);
    host_.pluginInfoLoad(*file);
    status.running = true;
    status.name = host_.pluginInfoGetName();
    status.version = std::to_string(audio::ladspa::Host::getVersion());
    const int count = host_.getModuleCount(plugin_);
    // A module without a name still gets an empty entry, so index i in the list stays module i.
    for (int i = 0; i < count; ++i)
        status.modules.push_back(host_.getModuleName(plugin_, i).value_or(std::string()));
    return status;
}

std::vector<audio::ladspa::ControlPort> DspSession::controls() const {
    return plugin_ ? host_.controls(plugin_) : std::vector<audio::ladspa::ControlPort>{};
}

bool DspSession::setControl(unsigned long port, float value) {
    return plugin_ != 0 && host_.setControl(plugin_, port, value);
}

bool DspSession::saveSettings(std::string* error) {
    if (plugin_ != 0) settings_.remember(host_, plugin_);
    return settings_.save(error);
}

} // namespace velmora::options
