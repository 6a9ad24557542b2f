// Feeds arbitrary rows to the playlist writers: the input is cut at NUL bytes
// into path, title and artist of each row (what tags and file names can hold),
// and every format is written and read back. No row's text may add, remove
// or move a row of the file: each format reads back to as many rows, ".vpl"
// and PLS to the same files.

#include "common/TextEncoding.h"
#include "playlist/Extensions.h"
#include "playlist/PlaylistFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace pl = velmora::playlist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> fields;
    while (!text.empty() && fields.size() < 3 * 64) {
        const std::size_t nul = text.find('\0');
        fields.push_back(text.substr(0, nul));
        if (nul == std::string_view::npos) break;
        text.remove_prefix(nul + 1);
    }
    pl::Playlist list;
    for (std::size_t at = 0; at + 3 <= fields.size(); at += 3) {
        // Paths as the playlist holds them: absolute ones (a relative one is
        // joined to the folder on reading, so it would not compare).
        const std::string path = "/" + std::string(fields[at]);
        list.AddEntry(path, fields[at + 1], 1, "", fields[at + 2]);
    }

    pl::Playlist vpl, pls, m3u;
    pl::parseVpl(pl::formatVpl(list), vpl);
    pl::parsePls(pl::formatPls(list), pls, "/base/dir");
    pl::parseM3u(pl::formatM3u(list), m3u, "/base/dir");
    if (vpl.count() != list.count() || pls.count() != list.count() || m3u.count() != list.count())
        std::abort();
    for (int i = 0; i < list.count(); ++i) {
        // Files are UTF-8 in every format (other bytes read as Windows-1252
        // or as nothing); PLS writes a line break as a space and trims a
        // value's ends: a path that is UTF-8 and needs no trimming reads back
        // as it was, with its line breaks as spaces.
        const std::string_view file = list.GetEntryFile(i);
        if (!velmora::isValidUtf8(file)) continue;
        if (vpl.GetEntryFile(i) != file) std::abort();
        std::string oneLine(file);
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        std::replace(oneLine.begin(), oneLine.end(), '\r', ' ');
        if (pl::trimBlanks(oneLine) == oneLine && pls.GetEntryFile(i) != oneLine) std::abort();
    }
    return 0;
}
