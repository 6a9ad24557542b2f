#pragma once
// The control values of DSP plug-ins, kept between runs in dsp.ini (a file
// of our own beside config.ini): a LADSPA plug-in keeps no settings itself.
//
//   [Module 1048]        the module's LADSPA UniqueID
//   Port1=0.5            an input control port's index and value
//
// Values are written with a '.' whatever the locale, and the file is
// replaced atomically.

#include "audio/ladspa/LadspaHost.h"
#include "common/ProfileFile.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora::options {

class DspSettings {
public:
    // Reads the file (a missing one holds nothing).
    explicit DspSettings(std::filesystem::path file);

    // Sets the stored values of the running module of `plugin` on it.
    // Returns how many were applied.
    int apply(audio::ladspa::Host& host, std::uint32_t plugin) const;
    // Takes the running module's current input values.
    void remember(const audio::ladspa::Host& host, std::uint32_t plugin);
    bool save(std::string* error = nullptr) const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    ProfileFile profile_;
};

} // namespace velmora::options
