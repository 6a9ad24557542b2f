#include "playlist/EntryInfo.h"

#include "playlist/Extensions.h"
#include "tags/OtherFormatTags.h"

namespace velmora::playlist {
namespace {

constexpr std::string_view kUnknownArtist = "Unknown Artist";

std::string orElse(std::string value, std::string_view fallback) {
    return value.empty() ? std::string(fallback) : value;
}

ArtistTitle fromName(const std::string& path) {
    return {orElse(ArtistFromName(path), kUnknownArtist),
            orElse(TitleFromName(path), nameWithoutExt(path))};
}

// A tag's artist and title, trimmed; what is empty comes from the file name.
ArtistTitle fromTagOrName(const ArtistTitle& tag, const std::string& path) {
    std::string artist(trimBlanks(tag.artist));
    std::string title(trimBlanks(tag.title));
    artist = orElse(orElse(artist, ArtistFromName(path)), kUnknownArtist);
    title = orElse(orElse(title, TitleFromName(path)), nameWithoutExt(path));
    return ArtistTitle{artist, title};
}

std::optional<ArtistTitle> resolve(const std::string& path, std::string_view ext, TagSource& tags) {
    // 1. A missing file.
    if (!tags.fileExists(path))
        return ArtistTitle{orElse(ArtistFromName(path), kUnknownArtist),
                           std::string(nameWithoutExt(path))};

    // 2. MPEG audio with an ID3v1 tag; gaps from ID3v2, then from the name.
    if (ext == ".mp1" || ext == ".mp2" || ext == ".mp3") {
        if (auto v1 = tags.id3v1(path)) {
            std::string artist(trimBlanks(v1->artist));
            std::string title(trimBlanks(v1->title));
            if (artist.empty())
                if (auto v2 = tags.id3v2(path)) artist = std::string(trimBlanks(v2->artist));
            if (title.empty())
                if (auto v2 = tags.id3v2(path)) title = std::string(trimBlanks(v2->title));
            artist = orElse(orElse(artist, ArtistFromName(path)), kUnknownArtist);
            title = orElse(title, nameWithoutExt(path));
            return ArtistTitle{artist, title};
        }
        // Without an ID3v1 tag (the usual case today): the ID3v2 tag alone.
        if (auto v2 = tags.id3v2(path)) return fromTagOrName(*v2, path);
    }

    // 3. Ogg Vorbis comments.
    if (ext == ".ogg") {
        if (auto c = tags.oggVorbis(path)) return fromTagOrName(*c, path);
    }

    // 4. Tracker modules: the name gives the artist and title, the module's
    // own name the title when the file name has none.
    for (std::size_t i = 0; i < kModuleExtensionCount; ++i) {
        if (ext != PlayableExtensions[kFirstModuleExtension + i]) continue;
        if (auto name = tags.moduleName(path)) {
            std::string title = orElse(orElse(TitleFromName(path), *name), nameWithoutExt(path));
            return ArtistTitle{orElse(ArtistFromName(path), kUnknownArtist), title};
        }
        break;
    }

    // 5. WMA: an invalid file stores nothing.
    if (ext == ".wma") {
        auto w = tags.wma(path);
        if (!w) return std::nullopt;
        return fromTagOrName(*w, path);
    }

    // The formats whose tags are read through TagLib, known by the path's
    // whole extension (an entry's ext is cut to four bytes: ".flac" is
    // ".fla"); a file that is not valid as its format takes the file name.
    if (const std::string fullExt = lowerExtension(path); hasOtherFormatTags(fullExt)) {
        if (auto t = tags.otherFormat(path, fullExt)) return fromTagOrName(*t, path);
    }

    // 6. Everything else.
    return fromName(path);
}

} // namespace

std::string ArtistFromName(std::string_view path) {
    const std::string_view name = nameWithoutExt(path);
    const auto dash = name.find('-');
    return dash == std::string_view::npos ? std::string() : std::string(name.substr(0, dash));
}

std::string TitleFromName(std::string_view path) {
    const std::string_view name = nameWithoutExt(path);
    const auto dash = name.find('-');
    return dash == std::string_view::npos ? std::string(name) : std::string(name.substr(dash + 1));
}

std::optional<ArtistTitle> resolveEntryInfo(const std::string& path, std::string_view ext,
                                            TagSource& tags) {
    try {
        return resolve(path, ext, tags);
    } catch (...) {
        // 7. Any error: the names come from the file name.
        return fromName(path);
    }
}

} // namespace velmora::playlist
