// Feeds arbitrary bytes to the profile (INI) reader and to config.ini's
// reader on top of it: every typed read of every key, every setting as the
// program reads it, then the program's writes and a second reading of the
// printed text, which must give back what was written.

#include "common/ConfigTable.h"
#include "common/ProfileFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using velmora::ConfigKey;
using velmora::ConfigReader;
using velmora::ConfigType;
using velmora::ConfigValues;
using velmora::ProfileFile;

// A text setting reads back as written unless the reader's rules change it:
// spaces around it are trimmed and a pair of quotes around it is taken off.
bool readsBackAsIs(const std::string& text) {
    if (text.empty()) return true;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    if (blank(text.front()) || blank(text.back())) return false;
    return !(text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
             text.back() == text.front());
}

// The printed text has the same sections and keys, and with `values` the
// same values (a written value is trimmed only when it is read again).
void readsBackTheSame(const ProfileFile& file, bool values) {
    const ProfileFile printed = ProfileFile::parse(file.text());
    if (printed.sections() != file.sections()) std::abort();
    for (const std::string& section : file.sections()) {
        if (printed.keys(section) != file.keys(section)) std::abort();
        for (const std::string& key : file.keys(section))
            if (values && printed.value(section, key) != file.value(section, key)) std::abort();
    }
}

void checkSameSettings(const ConfigValues& written, const ConfigValues& read) {
    for (const velmora::ConfigRow& row : velmora::configTable()) {
        if (!row.written) continue;
        if (row.type == ConfigType::Text) {
            const std::string text = written.text(row.key);
            if (readsBackAsIs(text) && read.text(row.key) != text) std::abort();
        } else if (read.integer(row.key) != written.integer(row.key)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ProfileFile file = ProfileFile::parse(text);

    // Every key by every typed read; an integer that parses prints and
    // parses back to itself.
    for (const std::string& section : file.sections()) {
        for (const std::string& key : file.keys(section)) {
            const std::string value = file.readString(section, key, "");
            std::int32_t number = 0;
            if (velmora::parseProfileInteger(value, number)) {
                std::int32_t again = 0;
                if (!velmora::parseProfileInteger(std::to_string(number), again) || again != number)
                    std::abort();
                if (file.readInteger(section, key, 0) != number) std::abort();
            }
            (void)file.readBool(section, key, true);
        }
    }

    // The printed text reads back to the same sections, keys and values.
    readsBackTheSame(file, true);

    // config.ini: every setting as the program reads it at start, written
    // back as at exit into the same file (its other lines stay), read again.
    const ConfigReader reader(file, {1280, 1024});
    const ConfigValues settings = reader.readAll();
    for (const velmora::ConfigRow& row : velmora::configTable())
        (void)reader.stored(row.key);
    velmora::applyConfigValues(file, settings);
    const ConfigReader reread(ProfileFile::parse(file.text()), {1280, 1024});
    checkSameSettings(settings, reread.readAll());

    // A changed setting of each type, and a removed key, as a second save.
    ConfigValues changed = settings;
    changed.setInteger(ConfigKey::PlaybackVolume, settings.integer(ConfigKey::PlaybackVolume) ^ 1);
    changed.setBool(ConfigKey::PlaybackRepeat, !settings.boolean(ConfigKey::PlaybackRepeat));
    // The skin's name is a folder's name: any bytes but "/", line breaks too.
    // A line feed is written as a space; it cannot start a key of its own.
    std::string skin(text.substr(0, 40));
    std::erase(skin, '/');
    changed.setText(ConfigKey::OptionsLoadSkins, skin);
    velmora::applyConfigValues(file, changed);
    file.deleteKey("EQ", "Gain");
    readsBackTheSame(file, false);
    std::replace(skin.begin(), skin.end(), '\n', ' ');
    changed.setText(ConfigKey::OptionsLoadSkins, skin);
    const ConfigReader third(ProfileFile::parse(file.text()), {1280, 1024});
    checkSameSettings(changed, third.readAll());
    return 0;
}
