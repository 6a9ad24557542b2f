/*
 * Converts playlists between bytes and Playlist entries in three formats, picked by the path's
 * extension. ReadPlaylistFile empties the list, loads the whole file into memory and hands it to
 * one parser, which appends the entries. WritePlaylistFile builds the complete content first and
 * then replaces the file in one atomic step. The parsers and formatters keep no state between
 * calls and do not touch the disk, so they can be run on plain strings. The helpers at the top
 * hold the rules that both directions must agree on, above all the fixed field layout shared by
 * takeField and putField.
 */
#include "playlist/PlaylistFiles.h"

#include "common/AtomicFile.h"
#include "common/ProfileFile.h"
#include "common/TextEncoding.h"
#include "playlist/Extensions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace velmora::playlist {
namespace {

// Reads one fixed-width field: a length byte, then maxBytes bytes of which the first length count.
// The length is capped, so a length byte of 255 in a 50-byte field gives 50. pos moves by the full
// width whatever the length, which keeps the next field aligned. The caller must pass a record
// that holds the whole field; the result is a view into that record.
std::string_view takeField(std::string_view record, std::size_t& pos, std::size_t maxBytes) {
    const std::size_t length = std::min<std::size_t>(std::uint8_t(record[pos]), maxBytes);
    const std::string_view text = record.substr(pos + 1, length);
    pos += 1 + maxBytes;
    return text;
}

// The reverse of takeField. The text is cut before its size is taken, so the length byte matches
// the bytes that follow; maxBytes must stay below 256 for the size to fit. The zero padding keeps
// all records the same size, which parseVpl needs to find the next one.
void putField(std::string& out, std::string_view text, std::size_t maxBytes) {
    const std::string_view cut = cutUtf8(text, maxBytes);
    out.push_back(char(std::uint8_t(cut.size())));
    out.append(cut);
    out.append(maxBytes - cut.size(), '\0');
}

// Folds ASCII letters only and ignores the locale; the bytes of other UTF-8 characters must be
// identical.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

// Splits text into lines at LF, dropping a CR before it.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
    // A final LF gives no extra empty line, but empty lines in the middle are passed on: "a", LF,
    // LF, "b", LF gives "a", "" and "b".
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        f(line);
        pos = end + 1;
    }
}

// A mark left in place would become part of the first line, so "[Playlist]" would no longer start
// with '[' nor "#EXTM3U" with '#'.
std::string_view withoutBom(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

// An INI value as the profile reader gives it: trimmed, matching quotes removed.
std::string_view profileValue(std::string_view value) {
    // Blanks go first so that the quotes stand at the ends; blanks inside the quotes are kept. The
    // size check stops a lone quote from being matched with itself.
    value = trimBlanks(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// A field as one line of a PLS or M3U file: a line break in a title, an
// artist or a path (tags and file names may hold one) becomes a space, so it
// cannot end the line and start a row or a key of its own.
std::string oneLine(std::string_view field) {
    std::string out(field);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

// error may be null and is set on failure only. reportSystemError chooses between the reason given
// by the system and the fixed kRecordError text.
bool writeWithError(const std::filesystem::path& path, std::string_view content, std::string* error,
                    bool reportSystemError) {
    std::string why;
    if (writeFileAtomically(path, content, &why)) return true;
    if (error) *error = reportSystemError ? why : std::string(kRecordError);
    return false;
}

} // namespace

PlaylistFormat playlistFormatOf(std::string_view path) {
    // The extension is compared in lower case, so "A.PLS" is a PLS file too.
    const std::string ext = lowerExtension(path);
    if (ext == ".vpl") return PlaylistFormat::Vpl;
    if (ext == ".pls") return PlaylistFormat::Pls;
    if (ext == ".m3u") return PlaylistFormat::M3u;
    return PlaylistFormat::None;
}

std::string resolvePlaylistPath(std::string_view path, std::string_view baseDir) {
    if (path.empty() || baseDir.empty() || path.front() == '/' ||
        path.find("://") != std::string_view::npos)
        return std::string(path);
    // A Windows drive path ("C:\..." or "C:/...") is absolute too.
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        return std::string(path);
    // Normalising works on the text alone and follows no links: "../a.mp3" in "/music/lists"
    // becomes "/music/a.mp3".
    std::filesystem::path joined = std::filesystem::path(std::string(baseDir)) / std::string(path);
    return joined.lexically_normal().string();
}

void parseVpl(std::string_view bytes, Playlist& out) {
    constexpr std::size_t kRecord = PlaylistEntry::kRecordBytes;
    out.reserve(std::size_t(out.count()) + bytes.size() / kRecord);
    UpdateGuard guard(out);
    // Takes whole records only: 700 bytes hold two of 339, and the last 22 are left out.
    for (std::size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
        const std::string_view record = bytes.substr(at, kRecord);
        std::size_t pos = 0;
        // The order of these calls is the record layout, since each one moves pos: from 0 to 251,
        // 302, 333 and 338. Byte 338, the last of the 339, is the Havetag.
        const std::string file = utf8OrWindows1252(takeField(record, pos, 250));
        const std::string title = utf8OrWindows1252(takeField(record, pos, 50));
        const std::string artist = utf8OrWindows1252(takeField(record, pos, 30));
        const std::string ext = utf8OrWindows1252(takeField(record, pos, 4));
        const std::uint8_t havetag = std::uint8_t(record[pos]);
        out.AddEntry(file, title, havetag ? 1 : 0, ext, artist);
    }
}

// Works in two passes. Lines are first collected by their number, then the entries are added in
// number order, so FileN, TitleN and NumberOfEntries may stand in any order. The map also copes
// with gaps and huge numbers without reserving room for them.
void parsePls(std::string_view text, Playlist& out, std::string_view baseDir) {
    struct Item {
        std::optional<std::string> file, title, artist, havetag;
    };
    std::map<std::int64_t, Item> items;
    std::int32_t numberOfEntries = 0;
    bool haveNumber = false;
    bool inSection = false, seenSection = false;
    forEachLine(withoutBom(text), [&](std::string_view raw) {
        const std::string_view line = trimBlanks(raw);
        if (!line.empty() && line.front() == '[') {
            const auto close = line.find(']');
            const std::string_view name = trimBlanks(
                line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            // Only the first "Playlist" section is read, as the profile reader does.
            inSection = !seenSection && equalNoCase(name, "Playlist");
            if (inSection) seenSection = true;
            return;
        }
        if (!inSection) return;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return;
        const std::string_view key = trimBlanks(line.substr(0, eq));
        const std::string_view value = profileValue(line.substr(eq + 1));
        if (equalNoCase(key, "NumberOfEntries")) {
            if (!haveNumber) {
                // The first NumberOfEntries counts even when its value is no number. It is then 0,
                // as when the key is missing, and no entry is added.
                haveNumber = true;
                if (!parseProfileInteger(value, numberOfEntries)) numberOfEntries = 0;
            }
            return;
        }
        static constexpr std::string_view kKeys[] = {"File", "Title", "Artist", "Havetag"};
        // Other keys, such as the "Lenght" lines that formatPls writes, match nothing here and are
        // dropped.
        for (std::size_t k = 0; k < 4; ++k) {
            if (!startsWithNoCase(key, kKeys[k])) continue;
            const std::string_view digits = key.substr(kKeys[k].size());
            // Nine digits at most, so the largest number, 999999999, still fits in 32 bits.
            std::int32_t n = 0;
            // Plain decimal numbers only ("File1", not "File$1").
            if (digits.empty() || digits.size() > 9 ||
                !std::all_of(digits.begin(), digits.end(),
                             [](char c) { return c >= '0' && c <= '9'; }) ||
                !parseProfileInteger(digits, n))
                return;
            // Creates the item on first use, so a lone TitleN makes one as well; the second pass
            // skips it for want of a File.
            Item& item = items[n];
            // Must stay in the order of kKeys, because k indexes both arrays.
            std::optional<std::string>* slot[] = {&item.file, &item.title, &item.artist,
                                                  &item.havetag};
            if (!*slot[k]) *slot[k] = std::string(value); // the first key of a name counts
            return;
        }
    });

    UpdateGuard guard(out);
    out.reserve(std::size_t(out.count()) + items.size());
    const auto textOf = [](const std::optional<std::string>& v) {
        // A value that is not valid UTF-8 reads as empty.
        return v && isValidUtf8(*v) ? *v : std::string();
    };
    for (const auto& [n, item] : items) {
        // Numbering starts at 1 and the stated count is the upper limit: with NumberOfEntries=2, a
        // File3 is ignored.
        if (n < 1 || n > numberOfEntries) continue;
        if (!item.file) continue; // a number without a File line is no entry
        const std::string file = resolvePlaylistPath(textOf(item.file), baseDir);
        // Unlike the key names, this value is compared with its case: "True" gives 0.
        const bool havetag = item.havetag && *item.havetag == "true";
        out.AddEntry(file, textOf(item.title), havetag ? 1 : 0, lowerExtension(file),
                     textOf(item.artist));
    }
}

void parseM3u(std::string_view text, Playlist& out, std::string_view baseDir) {
    UpdateGuard guard(out);
    // At most one entry a line; "#EXTINF" lists hold half as many.
    const auto lines = std::size_t(std::count(text.begin(), text.end(), '\n'));
    // Looks at the first 32 bytes only. A wrong guess affects just the reserved memory, not which
    // entries are read.
    const bool extended = text.substr(0, 32).find("#EXT") != std::string_view::npos;
    // An extended list of 100 entries has 201 lines, so 201 / 2 + 1 = 101 places. The 1 allows for
    // a last line without an LF.
    out.reserve(std::size_t(out.count()) + (extended ? lines / 2 : lines) + 1);
    forEachLine(withoutBom(text), [&](std::string_view raw) {
        const std::string_view line = trimBlanks(raw);
        // "#EXTM3U", "#EXTINF" (its text is not used) and comments are no paths.
        if (line.empty() || line.front() == '#') return;
        // Only the line from the file is converted to UTF-8; baseDir is joined afterwards and is
        // used as given.
        out.AddFile(resolvePlaylistPath(utf8OrWindows1252(line), baseDir));
    });
}

std::string formatVpl(const Playlist& list) {
    std::string out;
    out.reserve(std::size_t(list.count()) * PlaylistEntry::kRecordBytes);
    for (int i = 0; i < list.count(); ++i) {
        putField(out, list.GetEntryFile(i), PlaylistEntry::kFileMaxBytes);
        putField(out, list.GetEntryTitle(i), PlaylistEntry::kTitleMaxBytes);
        putField(out, list.GetEntryArtist(i), PlaylistEntry::kArtistMaxBytes);
        putField(out, list.GetEntryExt(i), PlaylistEntry::kExtMaxBytes);
        out.push_back(char(list.GetEntryHavetag(i) ? 1 : 0));
    }
    return out;
}

std::string formatPls(const Playlist& list) {
    std::string out = "[Playlist]\r\n";
    // A rough 120 bytes per entry to save reallocations; longer entries simply let the string
    // grow.
    out.reserve(std::size_t(list.count()) * 120 + 40);
    for (int i = 0; i < list.count(); ++i) {
        // Counts from 1, because parsePls rejects the number 0.
        const std::string n = std::to_string(i + 1);
        const auto key = [&out, &n](std::string_view name, std::string_view value) {
            out.append(name).append(n).append("=").append(oneLine(value)).append("\r\n");
        };
        key("File", list.GetEntryFile(i));
        key("Title", list.GetEntryTitle(i));
        key("Artist", list.GetEntryArtist(i));
        key("Lenght", "0");
    }
    // Needed for reading back: parsePls takes no entry above this count.
    out.append("NumberOfEntries=").append(std::to_string(list.count())).append("\r\n");
    return out;
}

std::string formatM3u(const Playlist& list) {
    std::string out = "#EXTM3U\r\n";
    out.reserve(std::size_t(list.count()) * 120 + 10);
    for (int i = 0; i < list.count(); ++i) {
        out.append("#EXTINF:0,")
            .append(oneLine(list.GetEntryArtist(i)))
            .append(" - ")
            .append(oneLine(list.GetEntryTitle(i)))
            .append("\r\n");
        out.append(oneLine(list.GetEntryFile(i))).append("\r\n");
    }
    return out;
}

PlaylistIoResult ReadPlaylistFile(Playlist& list, const std::filesystem::path& path,
                                  std::string* error) {
    // Kept aside before RemoveAll and put back before endUpdate, so CurrentSong is already
    // restored when the update ends.
    const int currentSong = list.CurrentSong;
    list.beginUpdate();
    list.RemoveAll();
    // The list is already empty here, so UnknownFormat and Failed leave it without entries too.
    const PlaylistFormat format = playlistFormatOf(path.string());
    PlaylistIoResult result = PlaylistIoResult::Ok;
    std::string content;
    std::error_code ec;
    // Made absolute so that a bare "mix.pls" still has a folder against which its relative entries
    // can be resolved.
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    const std::string baseDir = absolute.parent_path().string();
    if (format == PlaylistFormat::None) {
        result = PlaylistIoResult::UnknownFormat;
    } else if (!readWholeFile(path, content)) {
        // A missing PLS file reads as one without entries, as profile files do;
        // one that is there but cannot be read (a folder, an I/O error) fails.
        const int reason = errno;
        // reason was copied right after the failed read, before building the message could change
        // errno.
        if (format != PlaylistFormat::Pls || reason != ENOENT) {
            if (error)
                *error = "Cannot open file \"" + path.string() + "\". " + std::strerror(reason);
            result = PlaylistIoResult::Failed;
        }
    } else if (format == PlaylistFormat::Vpl) {
        parseVpl(content, list);
    } else if (format == PlaylistFormat::Pls) {
        parsePls(content, list, baseDir.empty() ? "." : baseDir);
    } else {
        parseM3u(content, list, baseDir.empty() ? "." : baseDir);
    }
    list.CurrentSong = currentSong;
    list.endUpdate();
    return result;
}

PlaylistIoResult WritePlaylistFile(const Playlist& list, const std::filesystem::path& path,
                                   std::string* error) {
    // The content is complete in memory before writeWithError runs, so formatting never works on a
    // half-written file.
    switch (playlistFormatOf(path.string())) {
    case PlaylistFormat::Vpl:
        return writeWithError(path, formatVpl(list), error, true) ? PlaylistIoResult::Ok
                                                                  : PlaylistIoResult::Failed;
    case PlaylistFormat::Pls:
        return writeWithError(path, formatPls(list), error, false) ? PlaylistIoResult::Ok
                                                                   : PlaylistIoResult::Failed;
    case PlaylistFormat::M3u:
        return writeWithError(path, formatM3u(list), error, false) ? PlaylistIoResult::Ok
                                                                   : PlaylistIoResult::Failed;
    case PlaylistFormat::None:
        break;
    }
    return PlaylistIoResult::UnknownFormat;
}

} // namespace velmora::playlist
