// Feeds arbitrary bytes to the equalizer's preset file (eqpreset.ini): the
// list of names and every preset's values as the preset window reads them
// (all at once and one by one), then a preset saved under a new name and one
// deleted, each read back from the printed text.

#include "common/ProfileFile.h"
#include "equalizer/PresetFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace eq = velmora::equalizer;
using velmora::ProfileFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ProfileFile file = ProfileFile::parse(text);

    // The list, every row's preset at once and each one alone agree.
    const std::vector<std::string> rows = eq::presetNames(file);
    const std::vector<eq::Preset> all = eq::readAllPresets(file);
    if (all.size() != rows.size() || eq::presetRowCount(file) != int(rows.size())) std::abort();
    for (int k = 1; k <= int(rows.size()); ++k) {
        const eq::Preset preset = eq::readPreset(file, k);
        const eq::Preset& listed = all[std::size_t(k - 1)];
        if (preset.name != rows[std::size_t(k - 1)] || listed.name != preset.name ||
            listed.bands != preset.bands || listed.reverb != preset.reverb)
            std::abort();
    }

    // Saved under a name no row has: it becomes the last row, with its values.
    eq::Preset added;
    added.name = "Fuzz preset " + std::to_string(rows.size() + 1);
    for (std::size_t j = 0; j < added.bands.size(); ++j)
        added.bands[j] = int(j % 31) - 15;
    added.reverb = 7;
    const int k = eq::savePreset(file, rows, added);
    const ProfileFile saved = ProfileFile::parse(file.text());
    const std::vector<std::string> after = eq::presetNames(saved);
    if (k < 1 || after.size() < std::size_t(k) || after[std::size_t(k - 1)] != added.name)
        std::abort();
    const eq::Preset back = eq::readPreset(saved, k);
    if (back.bands != added.bands || back.reverb != added.reverb) std::abort();

    // One of the last rows deleted (a row near the end, so few presets move
    // up): the list is one row shorter.
    if (!after.empty()) {
        const int n = int(after.size());
        const int gone = std::max(1, n - int(size > 0 ? data[0] % 4 : 0));
        ProfileFile edited = saved;
        eq::deletePreset(edited, n, gone);
        const ProfileFile reread = ProfileFile::parse(edited.text());
        if (eq::presetNames(reread).size() != std::size_t(n - 1)) std::abort();
    }
    return 0;
}
