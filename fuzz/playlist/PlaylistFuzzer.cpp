// Feeds arbitrary bytes to one playlist reader, then writes what it read and
// reads that back: the second reading must give the same rows (".vpl") or as
// many rows (PLS, M3U).

#include "playlist/PlaylistFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace pl = velmora::playlist;

namespace {

void parse(std::string_view bytes, pl::Playlist& out) {
#if defined(VELMORA_FUZZ_VPL)
    pl::parseVpl(bytes, out);
#elif defined(VELMORA_FUZZ_PLS)
    pl::parsePls(bytes, out, "/base/dir");
#else
    pl::parseM3u(bytes, out, "/base/dir");
#endif
}

std::string format(const pl::Playlist& list) {
#if defined(VELMORA_FUZZ_VPL)
    return pl::formatVpl(list);
#elif defined(VELMORA_FUZZ_PLS)
    return pl::formatPls(list);
#else
    return pl::formatM3u(list);
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pl::Playlist first;
    parse(std::string_view(reinterpret_cast<const char*>(data), size), first);
    for (int i = 0; i < first.count(); ++i) {
        if (first.GetEntryFile(i).size() > 250 || first.GetEntryTitle(i).size() > 50 ||
            first.GetEntryArtist(i).size() > 30 || first.GetEntryExt(i).size() > 4)
            std::abort();
    }
#if defined(VELMORA_FUZZ_VPL)
    // A ".vpl" file written from what was read reads back to the same rows.
    pl::Playlist second;
    parse(format(first), second);
    if (second.count() != first.count()) std::abort();
    for (int i = 0; i < first.count(); ++i)
        if (second.rowText(i) != first.GetEntryFile(i) ||
            second.GetEntryTitle(i) != first.GetEntryTitle(i) ||
            second.GetEntryHavetag(i) != first.GetEntryHavetag(i))
            std::abort();
#else
    // A PLS or M3U file written from what was read has as many rows.
    pl::Playlist second;
    parse(format(first), second);
    if (second.count() != first.count()) std::abort();
#endif
    return 0;
}
