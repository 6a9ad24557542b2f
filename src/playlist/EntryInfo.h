#pragma once
// Working out an entry's artist and title from its file's tags or its name.
//
// The rules are tried in order: a missing file takes its names from the file
// name; MPEG audio takes ID3v1, filling gaps from ID3v2, or ID3v2 alone when
// it has no ID3v1 tag; Ogg takes its Vorbis comments; tracker modules take
// the module's name when the file name gives no title; WMA takes its ASF
// attributes (an invalid WMA file stores nothing, so it is looked at again
// next time); FLAC, APE, WavPack, Musepack, MP4, Opus, Speex and TTA take
// their own tags; everything else takes the file name. A tag's empty artist
// or title is filled from the file name. The tag readers sit behind
// TagSource so the rules can be tested alone.

#include <optional>
#include <string>
#include <string_view>

namespace velmora::playlist {

struct ArtistTitle {
    std::string artist;
    std::string title;
};

// What the tag readers found in one file. Texts are UTF-8.
class TagSource {
public:
    virtual ~TagSource() = default;
    virtual bool fileExists(const std::string& path) = 0;
    // Each: nullopt when the reader's Load fails or finds no tag (ID3: Load
    // true with Exists; Ogg: Load true with IsValid(); WMA: Load with Valid).
    virtual std::optional<ArtistTitle> id3v1(const std::string& path) = 0;
    virtual std::optional<ArtistTitle> id3v2(const std::string& path) = 0;
    virtual std::optional<ArtistTitle> oggVorbis(const std::string& path) = 0;
    virtual std::optional<ArtistTitle> wma(const std::string& path) = 0;
    // Loads the file as a tracker module: nullopt when it does not load,
    // otherwise the module's name (possibly empty).
    virtual std::optional<std::string> moduleName(const std::string& path) = 0;
    // The tags of the formats read through TagLib (ext is one for which
    // velmora::hasOtherFormatTags holds): nullopt when the file is not a
    // valid file of its format.
    virtual std::optional<ArtistTitle> otherFormat(const std::string& path, std::string_view ext) {
        (void)path;
        (void)ext;
        return std::nullopt;
    }
};

// The text before the first "-" of the name without folder and extension
// (empty without "-"), and the text after it (the whole name without "-").
std::string ArtistFromName(std::string_view path);
std::string TitleFromName(std::string_view path);

// The artist and title to store for the file, or nullopt when nothing is to
// be stored (an invalid WMA file). ext is the entry's lower-case extension.
// Never throws: an error inside a reader falls back to the file name.
std::optional<ArtistTitle> resolveEntryInfo(const std::string& path, std::string_view ext,
                                            TagSource& tags);

} // namespace velmora::playlist
