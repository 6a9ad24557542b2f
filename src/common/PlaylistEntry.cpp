/*
 * Builds playlist records, running every text through cutUtf8() so that none exceeds its byte
 * limit or ends inside a character.
 */
#include "common/PlaylistEntry.h"

#include "common/TextEncoding.h"

namespace velmora {

PlaylistEntry PlaylistEntry::make(std::string_view file, std::string_view title,
                                  std::uint8_t havetag, std::string_view ext,
                                  std::string_view artist) {
    PlaylistEntry e;
    e.File = cutUtf8(file, kFileMaxBytes);
    e.Title = cutUtf8(title, kTitleMaxBytes);
    e.Artist = cutUtf8(artist, kArtistMaxBytes);
    e.Ext = cutUtf8(ext, kExtMaxBytes);
    // Any nonzero flag is stored as 1.
    e.Havetag = havetag ? 1 : 0;
    return e;
}

} // namespace velmora
