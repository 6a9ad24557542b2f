/*
 * Turns list rows and numbers into the strings and the meter position that the window shows.
 * rowDisplayText picks the body by the list's format and sends full paths through pathEllipsis,
 * which measures each candidate with the caller's width function, so no font is needed here.
 */
#include "playlist/RowText.h"

#include "playlist/Extensions.h"
#include "playlist/Playlist.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace velmora::playlist {

// With "/a/b/c/x.mp3" the candidates are "/.../b/c/x.mp3", "/.../c/x.mp3", "/.../x.mp3",
// ".../x.mp3" and "x.mp3"; the first that fits is returned, and the last is returned whether it
// fits or not.
std::string pathEllipsis(std::string_view path, int maxWidth, const TextWidth& width) {
    std::string text(path);
    if (width(text) <= maxWidth) return text;
    const auto lastSlash = path.rfind('/');
    if (lastSlash == std::string_view::npos) return text; // a name alone is never cut
    const std::string_view name = path.substr(lastSlash + 1);
    // Root part ("" for "/a/b", "C:" for "C:/a/b", "a" for a relative "a/b/c").
    std::string_view rest = path.substr(0, lastSlash);
    std::string root;
    std::vector<std::string_view> folders;
    if (!rest.empty() && rest.front() == '/') {
        // Dropping the leading slash leaves root empty, so the "/..." added later still starts at
        // the file system's root.
        rest.remove_prefix(1);
    } else {
        const auto slash = rest.find('/');
        root = std::string(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        folders.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    // Step k keeps folders[k..]: root + "/.../" + folders[k..] + "/" + name.
    for (std::size_t k = 1; k <= folders.size(); ++k) {
        text = root + "/...";
        for (std::size_t f = k; f < folders.size(); ++f)
            text.append("/").append(folders[f]);
        text.append("/").append(name);
        if (width(text) <= maxWidth) return text;
    }
    text = ".../" + std::string(name);
    if (width(text) <= maxWidth) return text;
    return std::string(name);
}

// Row 0 is shown as "1. " when the counter is on; a format value without a case shows the file
// name.
std::string rowDisplayText(const Playlist& list, int row, int maxWidth, const TextWidth& width) {
    std::string prefix;
    if (list.Counter) prefix = std::to_string(row + 1) + ". ";
    std::string body;
    switch (list.Format) {
    case Playlist::FormatFullPaths:
        // The path alone is fitted; the row number stays in front of it.
        body = pathEllipsis(list.GetEntryFile(row), maxWidth, width);
        break;
    case Playlist::FormatArtistTitle:
        body = std::string(trimBlanks(list.GetEntryArtist(row))) + " - " +
               std::string(trimBlanks(list.GetEntryTitle(row)));
        break;
    default:
        body = std::string(fileNameOf(list.GetEntryFile(row)));
        break;
    }
    return prefix + body;
}

std::string counterText(int itemIndex, int count) {
    char buffer[64];
    // Index 11 of 345 rows gives "00012 of 00345"; a negative index gives 0, not -1 + 1 from
    // chance.
    std::snprintf(buffer, sizeof buffer, "%05d of %05d", itemIndex < 0 ? 0 : itemIndex + 1, count);
    return buffer;
}

int cpuMeterValue(double cpuPercent) {
    // Rounds to a whole percent before scaling, so 3.4 gives 300; the result is not limited here,
    // the caller clamps it.
    return int(std::nearbyint(cpuPercent)) * 100;
}

} // namespace velmora::playlist
