/*
 * Maps a filter entry to its suffix, then keeps, replaces or appends that suffix on the last path
 * component of the name.
 */
#include "app/RecordingFileName.h"

#include <array>
#include <cctype>
#include <string_view>

namespace velmora::app {
namespace {

constexpr std::array<const char*, 3> kSuffixes = {".wav", ".mp3", ".ogg"};

// The suffix must be lower case, because only the characters of text are lowered before comparing.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != suffix[i]) return false;
    return true;
}

} // namespace

const char* recordingSuffix(int filterEntry) {
    return filterEntry >= 1 && filterEntry <= 3 ? kSuffixes[std::size_t(filterEntry - 1)]
                                                : kSuffixes[0];
}

std::string recordingFileName(const std::string& fileName, int filterEntry) {
    const std::string_view wanted = recordingSuffix(filterEntry);
    // Only the last component counts: a folder named "x.mp3" is no suffix.
    const std::size_t slash = fileName.find_last_of('/');
    const std::string_view name =
        std::string_view(fileName).substr(slash == std::string::npos ? 0 : slash + 1);
    // Tested before any replacement, so "Song.MP3" with entry 2 keeps its spelling.
    if (endsWithIgnoringCase(name, wanted)) return fileName;
    for (const std::string_view other : kSuffixes) {
        // A bare ".wav" is a hidden file's name, not a suffix.
        if (name.size() > other.size() && endsWithIgnoringCase(name, other))
            return fileName.substr(0, fileName.size() - other.size()) + std::string(wanted);
    }
    // With entry 2, "take.wav" became "take.mp3" in the loop, while a bare ".wav" gets here and
    // becomes ".wav.mp3".
    return fileName + std::string(wanted);
}

} // namespace velmora::app
