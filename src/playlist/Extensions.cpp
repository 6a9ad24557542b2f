/*
 * Splits paths and looks up extensions by plain text, without touching the disk. The views
 * returned point into the caller's text, so that text must outlive them.
 */
#include "playlist/Extensions.h"

#include <algorithm>

namespace velmora::playlist {

std::string_view fileNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view nameWithoutExt(std::string_view path) {
    const std::string_view name = fileNameOf(path);
    // The last dot counts, so ".mp3" as a whole name leaves an empty name.
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string lowerExtension(std::string_view path) {
    const std::string_view name = fileNameOf(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(name.substr(dot));
    // Bytes outside A to Z stay as they are, so UTF-8 text survives and the locale plays no part.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

// An exact comparison, dot included: ".mp3" gives 2, while "mp3" and ".MP3" give -1.
int playableIndex(std::string_view lowerExt) {
    const auto it = std::find(PlayableExtensions.begin(), PlayableExtensions.end(), lowerExt);
    return it == PlayableExtensions.end() ? -1 : int(it - PlayableExtensions.begin());
}

bool isPlaylistExtension(std::string_view lowerExt) {
    return std::find(PlaylistExtensions.begin(), PlaylistExtensions.end(), lowerExt) !=
           PlaylistExtensions.end();
}

std::string_view trimBlanks(std::string_view text) {
    // The unsigned cast keeps UTF-8 bytes above 127 from comparing as negative and being trimmed.
    // All-blank text ends with b equal to e and gives an empty view.
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

} // namespace velmora::playlist
