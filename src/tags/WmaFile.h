#pragma once
// WMA files (Advanced Systems Format): WmaFile reads the stream facts and
// basic texts of the ASF header; LoadWmaTags and SaveWmaTags read and write
// the attributes the tag editor shows, through our own ASF header editor
// (AsfHeader.h). Texts are held as UTF-8.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

class WmaFile {
public:
    WmaFile() = default;
    void Reset() { *this = WmaFile(); }

    bool Valid = false;
    std::uint64_t FileSize = 0;
    std::uint8_t Channels = 0;
    std::uint32_t SampleRate = 0;
    double Duration = 0.0;    // seconds: FileSize * 8 / maximum bit rate
    std::int32_t Bitrate = 0; // kbit/s
    std::string Title;
    std::string Artist;
    std::string Album;
    std::int32_t Track = 0;
    std::string Year;
    std::string Genre;
    std::string Comment;

    // False only when reading failed; Valid tells whether the fields were set.
    bool Load(const std::filesystem::path& path);
};

// The attributes the tag editor shows and writes.
struct WmaTagsData {
    std::string EncodedBy; // each of these at most 255 characters
    std::string SdkVersion;
    std::string Genre;
    std::string Author;
    std::string Title;
    std::string AlbumTitle;
    std::string Composer;
    std::string Url;
    std::string TrackNumber;
    std::string Year;
    std::string Copyright;
    std::string Description; // any length
    std::string Lyrics;      // any length
    std::int32_t Bitrate = 0;
    std::int64_t DurationMs = 0;
    std::int64_t FileSize = 0;
    bool IsVbr = false;
};

// Reads the attributes of the file into data (reset first) and remembers the
// path for the next SaveWmaTags. False when the file does not exist or its
// header cannot be read.
bool LoadWmaTags(const std::filesystem::path& path, WmaTagsData& data);
// Writes the record to the file of the last LoadWmaTags.
bool SaveWmaTags(const WmaTagsData& data);
// Writes the record to the given file: each written attribute that exists is
// modified (non-empty value) or deleted (empty value); a missing one with a
// value is added. Attributes not written stay as they are, byte for byte.
bool SaveWmaTags(const std::filesystem::path& path, const WmaTagsData& data);

// m:ss.mmm (h:mm:ss.mmm from one hour on), or m:ss / h:mm:ss without milliseconds.
std::string FormatDurationMs(std::int64_t ms, bool withMilliseconds);

} // namespace velmora

namespace velmora {
// A text cut to the 255 characters the record's short fields hold.
std::string wmaShortText(std::string_view utf8);
} // namespace velmora
