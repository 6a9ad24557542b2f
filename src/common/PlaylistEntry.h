#pragma once
// One playlist row's record. The same five fields, in this order and with
// these limits, form the 339-byte record of the ".vpl" playlist file: each
// text is a length byte and up to its limit of bytes, then the flag byte.
// Texts are UTF-8, cut to the byte limit at a character boundary.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

struct PlaylistEntry {
    static constexpr std::size_t kFileMaxBytes = 250;
    static constexpr std::size_t kTitleMaxBytes = 50;
    static constexpr std::size_t kArtistMaxBytes = 30;
    static constexpr std::size_t kExtMaxBytes = 4;
    static constexpr std::size_t kRecordBytes =
        1 + kFileMaxBytes + 1 + kTitleMaxBytes + 1 + kArtistMaxBytes + 1 + kExtMaxBytes + 1;

    std::string File;   // full path, cut to 250 bytes
    std::string Title;  // display title; empty until worked out
    std::string Artist; // cut to 30 bytes
    std::string Ext;    // lower-case extension with its dot, cut to 4 bytes (".flac" -> ".fla")
    std::uint8_t Havetag = 0; // 1 once Artist and Title have been worked out

    // Builds an entry with every field cut to its limit.
    static PlaylistEntry make(std::string_view file, std::string_view title, std::uint8_t havetag,
                              std::string_view ext, std::string_view artist);
};

static_assert(PlaylistEntry::kRecordBytes == 339);

} // namespace velmora
