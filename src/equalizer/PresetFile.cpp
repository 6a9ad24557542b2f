/*
 * Turns the numbered rows of the preset list into [Preset<k>] sections of a ProfileFile and back.
 * The functions that take a ProfileFile change only that object; the store's methods load one from
 * path_, call such a function and, to save or remove, write it back once at the end. Listing gets
 * its length from presetRowCount(), whereas saving and deleting go by the rows or the count handed
 * in, so these must describe the list as the file holds it.
 */
#include "equalizer/PresetFile.h"

#include <QString>
#include <algorithm>
#include <cctype>

namespace velmora::equalizer {

namespace {

constexpr const char* kListSection = "EqPresets";
constexpr const char* kCountKey = "Count";
constexpr const char* kNameKey = "Name";
constexpr int kReverbKeyNumber = kBandCount + 1; // EQ11

std::string section(int k) {
    return "Preset" + std::to_string(k);
}
std::string eqKey(int j) {
    return "EQ" + std::to_string(j);
}

bool sameText(const std::string& a, const QString& b) {
    // The comparison goes through QString because its case folding covers letters beyond ASCII:
    // "É" and "é" in UTF-8 count as the same name.
    return QString::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0;
}

// The highest k of the [Preset<k>] sections in the file (0 for none), and at
// most the number of sections, so one stray section numbered 999999999 does
// not make a list of that size.
int highestPresetSection(const ProfileFile& file) {
    int highest = 0;
    const std::string prefix = "preset";
    const std::vector<std::string> sections = file.sections();
    for (const std::string& name : sections) {
        // At most nine digits may follow the prefix, so k stays at or below 999999999 and fits an
        // int; a bare "preset" has no number and is passed over.
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 9) continue;
        bool match = true;
        for (std::size_t i = 0; i < prefix.size() && match; ++i)
            match = std::tolower(static_cast<unsigned char>(name[i])) == prefix[i];
        int k = 0;
        for (std::size_t i = prefix.size(); i < name.size() && match; ++i) {
            match = name[i] >= '0' && name[i] <= '9';
            k = k * 10 + (name[i] - '0');
        }
        if (match) highest = std::max(highest, k);
    }
    // Sections [EqPresets], [Preset1] and [Preset900] give min(900, 3) = 3.
    return std::min(highest, int(sections.size()));
}

// A name stays on its one line of the file: line breaks become spaces.
std::string oneLine(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return name;
}

void writePreset(ProfileFile& file, int k, const Preset& preset) {
    const std::string s = section(k);
    file.writeString(s, kNameKey, oneLine(preset.name));
    for (int j = 1; j <= kBandCount; ++j)
        file.writeInteger(s, eqKey(j), preset.bands[std::size_t(j - 1)]);
    file.writeInteger(s, eqKey(kReverbKeyNumber), preset.reverb);
}

void deleteKeys(ProfileFile& file, int k) {
    const std::string s = section(k);
    file.deleteKey(s, kNameKey);
    for (int j = 1; j <= kReverbKeyNumber; ++j)
        file.deleteKey(s, eqKey(j));
}

} // namespace

int presetRowCount(const ProfileFile& file) {
    const std::int32_t count = file.readInteger(kListSection, kCountKey, 0);
    // With 5 as the highest section, Count=2000000000 gives 1005 rows and Count=8 gives 8; rows
    // without a section read as unnamed.
    return int(std::clamp<std::int64_t>(
        count, 0, std::int64_t(highestPresetSection(file)) + kRowsBeyondLastSection));
}

std::vector<std::string> presetNames(const ProfileFile& file) {
    const int rows = presetRowCount(file);
    std::vector<std::string> names;
    names.reserve(std::size_t(rows));
    for (int k = 1; k <= rows; ++k)
        names.push_back(file.readString(section(k), kNameKey, kUnnamedPreset));
    return names;
}

Preset readPreset(const ProfileFile& file, int k) {
    Preset p;
    const std::string s = section(k);
    p.name = file.readString(s, kNameKey, kUnnamedPreset);
    for (int j = 1; j <= kBandCount; ++j)
        p.bands[std::size_t(j - 1)] = file.readInteger(s, eqKey(j), 0);
    p.reverb = file.readInteger(s, eqKey(kReverbKeyNumber), 0);
    return p;
}

std::vector<Preset> readAllPresets(const ProfileFile& file) {
    const int rows = presetRowCount(file);
    std::vector<Preset> out;
    out.reserve(std::size_t(rows));
    for (int k = 1; k <= rows; ++k)
        out.push_back(readPreset(file, k));
    return out;
}

int savePreset(ProfileFile& file, const std::vector<std::string>& rows, const Preset& preset) {
    const int n = int(rows.size());
    int k = n + 1;
    const QString name = QString::fromStdString(preset.name);
    // The first match wins: with rows A, b, B, saving "B" overwrites preset 2. Without a match k
    // stays n + 1, which appends.
    for (int r = 0; r < n; ++r)
        if (sameText(rows[std::size_t(r)], name)) {
            k = r + 1;
            break;
        }
    writePreset(file, k, preset);
    file.writeInteger(kListSection, kCountKey, std::max(n, k));
    return k;
}

void deletePreset(ProfileFile& file, int rowCount, int k) {
    const int n = rowCount;
    if (k < 1 || k > n) return;
    deleteKeys(file, k);
    // Ascending order matters: each preset is read before its own section is overwritten. For n =
    // 4 and k = 2, preset 3 goes to 2, then 4 to 3. A key missing from a moved preset is written
    // out with its default.
    for (int j = k; j < n; ++j)
        writePreset(file, j, readPreset(file, j + 1));
    deleteKeys(file, n);
    file.writeInteger(kListSection, kCountKey, n - 1);
}

std::vector<std::string> PresetStore::names() const {
    return presetNames(ProfileFile::load(path_));
}

Preset PresetStore::load(int k) const {
    return readPreset(ProfileFile::load(path_), k);
}

std::vector<Preset> PresetStore::loadAll() const {
    return readAllPresets(ProfileFile::load(path_));
}

bool PresetStore::save(const std::vector<std::string>& rows, const Preset& preset,
                       std::string* error) {
    std::string why;
    ProfileFile file = ProfileFile::load(path_, &why);
    if (!why.empty()) {
        if (error) *error = why;
        return false;
    }
    savePreset(file, rows, preset);
    return file.save(path_, error);
}

bool PresetStore::remove(int rowCount, int k, std::string* error) {
    // A row outside the list is no failure: the file is not touched and *error stays as it was.
    if (k < 1 || k > rowCount) return true;
    std::string why;
    ProfileFile file = ProfileFile::load(path_, &why);
    if (!why.empty()) {
        if (error) *error = why;
        return false;
    }
    deletePreset(file, rowCount, k);
    return file.save(path_, error);
}

} // namespace velmora::equalizer
