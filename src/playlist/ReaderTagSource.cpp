/*
 * Answers tag lookups for one path at a time: each reader-backed method loads the file into its
 * member and takes artist and title out at once, since the next lookup loads over that same
 * reader.
 */
#include "playlist/ReaderTagSource.h"

#include "tags/OtherFormatTags.h"

#include <filesystem>

namespace velmora::playlist {

bool ReaderTagSource::fileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload gives false on failure instead of throwing; a folder is not a
    // regular file either.
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<ArtistTitle> ReaderTagSource::id3v1(const std::string& path) {
    // A file that loads but has no tag also gives nullopt, which keeps it apart from a tag with
    // empty fields.
    if (!id3v1_.Load(path) || !id3v1_.Exists) return std::nullopt;
    return ArtistTitle{id3v1_.Artist, id3v1_.Title};
}

std::optional<ArtistTitle> ReaderTagSource::id3v2(const std::string& path) {
    if (!id3v2_.Load(path) || !id3v2_.Exists) return std::nullopt;
    return ArtistTitle{id3v2_.Artist, id3v2_.Title};
}

std::optional<ArtistTitle> ReaderTagSource::oggVorbis(const std::string& path) {
    if (!ogg_.Load(path) || !ogg_.IsValid()) return std::nullopt;
    return ArtistTitle{ogg_.Artist, ogg_.Title};
}

std::optional<ArtistTitle> ReaderTagSource::wma(const std::string& path) {
    if (!wma_.Load(path) || !wma_.Valid) return std::nullopt;
    return ArtistTitle{wma_.Artist, wma_.Title};
}

std::optional<std::string> ReaderTagSource::moduleName(const std::string& path) {
    // Calling an empty std::function would throw, so this test must come first.
    if (!moduleLoader_) return std::nullopt;
    return moduleLoader_(path);
}

std::optional<ArtistTitle> ReaderTagSource::otherFormat(const std::string& path,
                                                        std::string_view ext) {
    auto tags = readOtherFormatTags(path, ext);
    if (!tags) return std::nullopt;
    return ArtistTitle{std::move(tags->artist), std::move(tags->title)};
}

} // namespace velmora::playlist
