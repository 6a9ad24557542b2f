/*
 * Collects SoundFont files from an ordered list of folders into one list for display. xdgDataDirs
 * splits the path variable into the data folders that findSoundFonts takes, and soundFontsIn reads
 * and sorts one folder at a time. Sorting stays within a folder, so files of an earlier folder
 * come before those of a later one.
 */
#include "options/playback/SoundFonts.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <system_error>

namespace velmora::options::playback {

namespace fs = std::filesystem;

std::vector<fs::path> xdgDataDirs(const char* value) {
    std::string_view list = value && *value ? value : "/usr/local/share:/usr/share";
    std::vector<fs::path> dirs;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        // Empty entries, as from "::", are dropped along with the relative ones. "/a::b:/c" gives
        // /a and /c.
        if (!entry.empty() && entry.front() == '/') dirs.emplace_back(entry);
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return dirs;
}

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool isSoundFontName(const fs::path& path) {
    return lower(path.extension().string()) == ".sf2";
}

// The folder's SoundFonts in name order (case-insensitive, as the list reads).
std::vector<fs::path> soundFontsIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        // The name is tested in lower case, so "X.SF2" counts. is_regular_file follows links, so a
        // link to a file is kept and a folder named like a font is not.
        if (isSoundFontName(it->path()) && it->is_regular_file(fileError))
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        const std::string la = lower(a.filename().string()), lb = lower(b.filename().string());
        // Names that differ only in case are ordered by their exact spelling; otherwise their
        // order would depend on how the folder is listed.
        return la != lb ? la < lb : a.filename() < b.filename();
    });
    return found;
}

} // namespace

std::vector<SoundFontFile> findSoundFonts(const fs::path& appDir,
                                          const std::vector<fs::path>& dataDirs) {
    std::vector<fs::path> folders;
    if (!appDir.empty()) folders.push_back(appDir / "Plugins");
    for (const fs::path& dir : dataDirs)
        folders.push_back(dir / "velmora" / "Plugins");
    for (const fs::path& dir : dataDirs)
        folders.push_back(dir / "sounds" / "sf2");

    std::vector<SoundFontFile> fonts;
    std::set<fs::path> seen;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Every file of the program's own folder is listed, links included,
        // so the stored entry numbers keep their meaning.
        const bool ownFolder = i == 0 && !appDir.empty();
        for (const fs::path& file : soundFontsIn(folders[i])) {
            std::error_code ec;
            // The resolved path identifies the file, so a link and its target count as one; if it
            // cannot be resolved, the path as found is used.
            fs::path real = fs::canonical(file, ec);
            if (ec) real = file;
            // The insert runs first even for the program's own folder, so its files are remembered
            // and later folders cannot list them again.
            if (!seen.insert(real).second && !ownFolder) continue;
            fonts.push_back({file.filename().string(), file});
        }
    }
    return fonts;
}

} // namespace velmora::options::playback
