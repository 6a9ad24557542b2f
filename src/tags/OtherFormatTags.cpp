/*
 * Picks a TagLib file class from a file's extension, opens the file with it and returns the artist
 * and title as UTF-8. The extension alone chooses the class; whether the content fits is learned
 * afterwards from isValid. Both public functions look the extension up through kindOf, so they
 * agree on what is supported. TTA files whose regular tags give neither text get a second look for
 * an APE tag near the end of the file.
 */
#include "tags/OtherFormatTags.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tag.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavpackfile.h>

#include <array>
#include <memory>

namespace velmora {
namespace {

enum class Kind { Flac, Ape, WavPack, Musepack, Mp4, Opus, Speex, TrueAudio };

struct ExtensionKind {
    std::string_view ext;
    Kind kind;
};

// Keys are compared exactly, so they must be lower case and carry the dot. The array size has to
// equal the number of rows: a larger one would add entries with an empty extension.
constexpr std::array<ExtensionKind, 12> kKinds = {{{".flac", Kind::Flac},
                                                   {".ape", Kind::Ape},
                                                   {".mac", Kind::Ape},
                                                   {".wv", Kind::WavPack},
                                                   {".mpc", Kind::Musepack},
                                                   {".mp+", Kind::Musepack},
                                                   {".mpp", Kind::Musepack},
                                                   {".m4a", Kind::Mp4},
                                                   {".mp4", Kind::Mp4},
                                                   {".opus", Kind::Opus},
                                                   {".spx", Kind::Speex},
                                                   {".tta", Kind::TrueAudio}}};

const ExtensionKind* kindOf(std::string_view ext) {
    for (const ExtensionKind& k : kKinds)
        if (k.ext == ext) return &k;
    return nullptr;
}

// Opens the file as the given format, without reading its audio properties
// (only the tags are wanted).
std::unique_ptr<TagLib::File> open(const char* name, Kind kind) {
    switch (kind) {
    case Kind::Flac:
        return std::make_unique<TagLib::FLAC::File>(name, false);
    case Kind::Ape:
        return std::make_unique<TagLib::APE::File>(name, false);
    case Kind::WavPack:
        return std::make_unique<TagLib::WavPack::File>(name, false);
    case Kind::Musepack:
        return std::make_unique<TagLib::MPC::File>(name, false);
    case Kind::Mp4:
        return std::make_unique<TagLib::MP4::File>(name, false);
    case Kind::Opus:
        return std::make_unique<TagLib::Ogg::Opus::File>(name, false);
    case Kind::Speex:
        return std::make_unique<TagLib::Ogg::Speex::File>(name, false);
    case Kind::TrueAudio:
        return std::make_unique<TagLib::TrueAudio::File>(name, false);
    }
    // A new Kind needs its own case above; without one its files end here and read as nullopt.
    return nullptr;
}

// An APEv2 tag at the end of the file (before an ID3v1 tag, if any), as
// many programs (ffmpeg among them) tag TTA files, whose TagLib reader looks
// at ID3 tags only.
std::optional<OtherFormatTags> trailingApeTag(TagLib::File& file) {
    const long length = file.length();
    // The footer takes 32 bytes and an ID3v1 tag 128. In a 1000-byte file the footer is therefore
    // looked for at 968, then at 840.
    for (const long footer : {length - 32, length - 128 - 32}) {
        if (footer < 0) continue;
        file.seek(footer);
        if (file.readBlock(8) != TagLib::ByteVector("APETAGEX", 8)) continue;
        const TagLib::APE::Tag tag(&file, footer);
        return OtherFormatTags{tag.artist().to8Bit(true), tag.title().to8Bit(true)};
    }
    return std::nullopt;
}

} // namespace

bool hasOtherFormatTags(std::string_view lowerExt) {
    return kindOf(lowerExt) != nullptr;
}

std::optional<OtherFormatTags> readOtherFormatTags(const std::filesystem::path& path,
                                                   std::string_view lowerExt) {
    const ExtensionKind* k = kindOf(lowerExt);
    if (!k) return std::nullopt;
    const std::unique_ptr<TagLib::File> file = open(path.c_str(), k->kind);
    // TagLib reports a file it could not open or parse through isValid, not by an exception.
    if (!file || !file->isValid()) return std::nullopt;
    const TagLib::Tag* tag = file->tag();
    OtherFormatTags found;
    if (tag) found = {tag->artist().to8Bit(true), tag->title().to8Bit(true)};
    // Runs only when both texts are empty: an ID3 tag with just a title is returned as it is, with
    // no artist merged in from an APE tag.
    if (k->kind == Kind::TrueAudio && found.artist.empty() && found.title.empty())
        if (auto ape = trailingApeTag(*file)) return ape;
    // A valid file without tags gives two empty texts, not nullopt.
    return found;
}

} // namespace velmora
