/*
 * Moves control values between the running module's ports and a profile held in memory, with one
 * section per module ID. The file is read once at construction; remember() changes only the copy
 * in memory, and save() writes it out. Output ports are passed over in both directions, since the
 * module itself sets them.
 */
#include "options/dsp/DspSettings.h"

#include <charconv>
#include <cmath>

namespace velmora::options {
namespace {

// The running module's UniqueID, 0 when nothing runs.
unsigned long runningModule(const audio::ladspa::Host& host, std::uint32_t plugin,
                            std::string& section) {
    // The host reports the running module's ports; its identity is that of
    // the module whose ports these are. Module 0 is the one the tab starts.
    const auto info = host.getModuleInfo(plugin, 0);
    // ID 0 doubles as "nothing runs": both callers then return without touching a port or the
    // profile.
    if (!info) return 0;
    section = "Module " + std::to_string(info->uniqueId);
    return info->uniqueId;
}

std::string portKey(unsigned long port) {
    return "Port" + std::to_string(port);
}

} // namespace

DspSettings::DspSettings(std::filesystem::path file)
    : file_(std::move(file)), profile_(ProfileFile::load(file_)) {}

int DspSettings::apply(audio::ladspa::Host& host, std::uint32_t plugin) const {
    std::string section;
    if (runningModule(host, plugin, section) == 0) return 0;
    int applied = 0;
    for (const audio::ladspa::ControlPort& port : host.controls(plugin)) {
        if (port.output) continue;
        const auto text = profile_.value(section, portKey(port.port));
        if (!text) continue;
        float value = 0;
        const char* end = text->data() + text->size();
        const auto [ptr, ec] = std::from_chars(text->data(), end, value);
        // The whole text must be a finite number: "0.5x" stops before the end and "nan" parses but
        // is not finite, so either leaves the port as it is.
        if (ec != std::errc() || ptr != end || !std::isfinite(value)) continue;
        if (host.setControl(plugin, port.port, value)) ++applied;
    }
    return applied;
}

void DspSettings::remember(const audio::ladspa::Host& host, std::uint32_t plugin) {
    std::string section;
    if (runningModule(host, plugin, section) == 0) return;
    for (const audio::ladspa::ControlPort& port : host.controls(plugin)) {
        if (port.output) continue;
        char buffer[32];
        // Without a format, to_chars writes the shortest text that reads back as the same float,
        // so repeated saving and loading does not shift a value.
        const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, port.value);
        if (ec != std::errc()) continue;
        profile_.writeString(section, portKey(port.port), std::string(buffer, ptr));
    }
}

bool DspSettings::save(std::string* error) const {
    return profile_.save(file_, error);
}

} // namespace velmora::options
