#pragma once
// The three playlist formats, chosen by the file's extension:
//  - ".vpl": 339-byte records (length byte + bytes for File 250, Title 50,
//    Artist 30, Ext 4, then the Havetag byte), no header; a trailing partial
//    record is ignored. Fields hold UTF-8 cut at a character boundary; a field
//    that is not valid UTF-8 (older files) is read as Windows-1252.
//  - PLS: an INI text; written as "[Playlist]", FileN/TitleN/ArtistN/LenghtN=0
//    per entry and "NumberOfEntries=N", CR LF, UTF-8 without a BOM. Read with
//    case-insensitive names; HavetagN is 1 only for the value "true";
//    numbers without a FileN are skipped.
//  - M3U: "#EXTM3U", then "#EXTINF:0,Artist - Title" and the path per entry.
//    Read line by line: "#" lines and empty lines are skipped, every other
//    trimmed line is a path.
// Relative paths in PLS and M3U files are resolved against the playlist
// file's folder; absolute paths and addresses ("http://...") stand as they are.
// The PLS and M3U writers put each value on its one line: a line break in a
// path, title or artist is written as a space.
//
// The parse and format functions are bytes in, bytes out; ReadPlaylistFile
// and WritePlaylistFile are the only ones that touch the disk.

#include "playlist/Playlist.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::playlist {

enum class PlaylistFormat { None, Vpl, Pls, M3u };
PlaylistFormat playlistFormatOf(std::string_view path);

// Appending parsers. baseDir resolves relative paths (empty: left as they are).
void parseVpl(std::string_view bytes, Playlist& out);
void parsePls(std::string_view text, Playlist& out, std::string_view baseDir = {});
void parseM3u(std::string_view text, Playlist& out, std::string_view baseDir = {});

std::string formatVpl(const Playlist& list);
std::string formatPls(const Playlist& list);
std::string formatM3u(const Playlist& list);

// The path as an entry of a playlist in baseDir: addresses and absolute paths
// as they are, relative ones joined to baseDir.
std::string resolvePlaylistPath(std::string_view path, std::string_view baseDir);

// The message the window shows when a PLS or M3U file cannot be written.
inline constexpr std::string_view kRecordError = "An error occured while recording the playlist.";

enum class PlaylistIoResult { Ok, UnknownFormat, Failed };

// Empties the list and appends the entries of the file. A file that cannot be
// read gives Failed with *error naming the file and the reason (the list stays
// empty), except a missing PLS file, which is a file without entries.
// CurrentSong is not changed.
PlaylistIoResult ReadPlaylistFile(Playlist& list, const std::filesystem::path& path,
                                  std::string* error = nullptr);

// Writes the whole list in the format of the path's extension, replacing the
// file atomically. Failed with *error (the system's reason naming the file for
// ".vpl", kRecordError for PLS and M3U) when the file cannot be written.
PlaylistIoResult WritePlaylistFile(const Playlist& list, const std::filesystem::path& path,
                                   std::string* error = nullptr);

} // namespace velmora::playlist
