#pragma once
// The extension tables that decide what a drop, a command-line argument or a
// folder scan adds, and the path helpers shared by the playlist code.

#include <array>
#include <string>
#include <string_view>

namespace velmora::playlist {

// Playable extensions in table order; rows 5 to 11 (".xm" to ".umx") are the
// tracker module extensions.
inline constexpr std::array<std::string_view, 36> PlayableExtensions = {
    ".mp1",  ".mp2", ".mp3", ".wav", ".ogg",  ".xm",  ".it",   ".mod", ".mo3",
    ".s3m",  ".mtm", ".umx", ".mp+", ".mpp",  ".mpc", ".aiff", ".aif", ".wma",
    ".midi", ".mid", ".rmi", ".kar", ".flac", ".cda", ".ofr",  ".ofs", ".wv",
    ".spx",  ".au",  ".snd", ".mac", ".ape",  ".aac", ".m4a",  ".ac3", ".tta"};

inline constexpr std::array<std::string_view, 3> PlaylistExtensions = {".vpl", ".pls", ".m3u"};

inline constexpr std::size_t kFirstModuleExtension = 5;
inline constexpr std::size_t kModuleExtensionCount = 7;

// The part of the last path component from its last "." on, lower-cased
// (ASCII); empty when the component has no ".".
std::string lowerExtension(std::string_view path);

// Index of ext in PlayableExtensions, or -1.
int playableIndex(std::string_view lowerExt);
bool isPlaylistExtension(std::string_view lowerExt);

// The last path component ("/a/b/c.mp3" -> "c.mp3").
std::string_view fileNameOf(std::string_view path);
// The last component without its extension ("/a/b/c.d.mp3" -> "c.d").
std::string_view nameWithoutExt(std::string_view path);

// Removes characters up to and including the space (and control characters)
// from both ends, as the display and the tag rules trim.
std::string_view trimBlanks(std::string_view text);

} // namespace velmora::playlist
