#pragma once
// Named equalizer settings in "eqpreset.ini" (in the program's folder):
//
//   [EqPresets] Count=n
//   [Preset<k>] Name=..., EQ1 ... EQ10 (band positions, -15 ... 15),
//               EQ11 (reverb position, 0 ... 20)      for k = 1 ... n
//
// Sections and keys match without regard to case; presets are numbered from
// 1 in list order. The gain slider is not part of a preset.
//
// The file is read once per operation into a ProfileFile, whose sections are
// indexed, so listing, saving and deleting take time linear in the file's
// size (100,000 presets are listed in well under a second).
//
// The functions on a ProfileFile make the changes the way the file has
// always been written (a key replaced in place, a new key at the end of its
// section, a new section at the end of the file, a deleted key's line gone).
// PresetStore opens the file for each operation, builds the new text in
// memory and replaces the file once, atomically: a failed write leaves the
// old file as it was.

#include "common/ProfileFile.h"
#include "equalizer/SliderPositions.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::equalizer {

inline constexpr const char* kPresetFileName = "eqpreset.ini";
inline constexpr const char* kUnnamedPreset = "no name";
// A damaged Count lists no more rows than the highest [Preset<k>] section
// there plus this many (Count=2000000000 would otherwise fill the list for
// minutes).
inline constexpr int kRowsBeyondLastSection = 1000;

struct Preset {
    std::string name;
    std::array<int, kBandCount> bands{}; // EQ1 ... EQ10, default 0
    int reverb = 0;                      // EQ11, default 0 (the strongest reverb)
};

// The number of rows: Count (missing: 0), a negative Count reads as 0, and
// it is bounded as below.
int presetRowCount(const ProfileFile& file);
// The list's rows: "Name" of Preset1 ... Preset<n>, "no name" where it is
// missing. n is Count (missing: 0), a negative Count reads as 0, and n is
// bounded as above.
std::vector<std::string> presetNames(const ProfileFile& file);
// Preset k (from 1) with the defaults for missing keys.
Preset readPreset(const ProfileFile& file, int k);
// Every row's preset, names and values, in list order.
std::vector<Preset> readAllPresets(const ProfileFile& file);
// Saves under the name: k = 1 + the first row equal to it without regard to
// case, otherwise rows.size() + 1. Writes Name and EQ1 ... EQ11 of Preset<k>,
// then Count = max(n, k). Returns k.
int savePreset(ProfileFile& file, const std::vector<std::string>& rows, const Preset& preset);
// Deletes preset k of the n rows: its keys go, the presets after it move up
// by one, the last one's keys go (its empty header stays), Count = n - 1.
// Nothing happens for k outside 1 ... n.
void deletePreset(ProfileFile& file, int rowCount, int k);

// The file on disk, opened within each operation.
class PresetStore {
public:
    explicit PresetStore(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& path() const { return path_; }

    // The rows of the list; a missing or unreadable file gives none.
    std::vector<std::string> names() const;
    Preset load(int k) const;
    // Every row's preset from one reading of the file.
    std::vector<Preset> loadAll() const;
    // Each saves the whole new file at once. False with *error when the file
    // is there but cannot be read (it is then left alone, so a preset saved
    // now cannot wipe the others) or when the new file cannot be written.
    bool save(const std::vector<std::string>& rows, const Preset& preset, std::string* error);
    bool remove(int rowCount, int k, std::string* error);

private:
    std::filesystem::path path_;
};

} // namespace velmora::equalizer
