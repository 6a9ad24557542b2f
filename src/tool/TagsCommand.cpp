// velmora-tool tags FILE [--set KIND.Field=VALUE ...] [--strip KIND]: what each
// tag and header reader loads from the file, as JSON. --set and --strip edit
// the file first, by the tag editor's rules for saving and removing.

#include "common/AtomicFile.h"
#include "tags/Genres.h"
#include "tags/Id3v1Tag.h"
#include "tags/Id3v2Tag.h"
#include "tags/OggVorbisFile.h"
#include "tags/TagFileIo.h"
#include "tags/WavFile.h"
#include "tags/WmaFile.h"
#include "tags/editor/core/EditorLogic.h"
#include "tool/Commands.h"
#include "tool/Json.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

namespace velmora::tool {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The error_code overload makes a lookup that fails return false instead of throwing.
bool fileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Returns false so that a caller can write "Save(...) || fail(...)": the message is printed just
// when the save returned false, and the whole expression is then the caller's result.
bool fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "velmora-tool tags: %s%s\n", what, detail.c_str());
    return false;
}

// A track number by the editor's rules: 0 for text that is not a positive
// number; false (with the editor's message) above the field's range.
bool trackNumber(const std::string& text, std::uint32_t max, std::uint32_t& value) {
    // The callers cast the result to the narrower integer of their tag's track field, so max must
    // not exceed what that type holds. On failure value stays untouched and the message is already
    // printed.
    const tageditor::TrackNumber track = tageditor::parseTrackNumber(text, max);
    if (!track.ok) return fail(track.message.c_str(), "");
    value = track.value;
    return true;
}

// Loads the tag, changes the named fields in memory and saves once at the end. Fields that are not
// named keep what was loaded, and a bad name or value returns before Save, so this call then
// writes nothing.
bool setId3v1(const std::filesystem::path& file, const Fields& fields) {
    Id3v1Tag tag;
    if (!fileExists(file) || !tag.Load(file))
        return fail("Can not read tag from the file: ", file.string());
    for (const auto& [name, value] : fields) {
        if (name == "Title")
            tag.setTitle(value);
        else if (name == "Artist")
            tag.setArtist(value);
        else if (name == "Album")
            tag.setAlbum(value);
        else if (name == "Year")
            tag.setYear(value);
        else if (name == "Comment")
            tag.setComment(value);
        else if (name == "Track") {
            std::uint32_t track = 0;
            if (!trackNumber(value, tageditor::kId3v1TrackMax, track)) return false;
            tag.setTrack(std::uint8_t(track));
        } else if (name == "Genre") {
            // A genre name from the table, its index, or empty for none.
            std::int64_t index = -1;
            // The order matters: a value is looked up as a name before it is read as a number. An
            // empty value gives 255. A number such as 300 that is no name in the table parses, but
            // is refused by the range check; the cast below would otherwise turn it into 44.
            if (value.empty())
                index = 255;
            else if (const int g = genreIndex(value); g >= 0)
                index = g;
            else if (!tagio::parseDecimal(value, index) || index < 0 || index > 255)
                return fail("unknown genre ", value);
            tag.setGenre(std::uint8_t(index));
        } else {
            return fail("unknown id3v1 field ", name);
        }
    }
    return tag.Save(file) || fail("Can not save tag to the file: ", file.string());
}

// Works as setId3v1 does, with one load, edits in memory and one save, but looks the text setters
// up in a table.
bool setId3v2(const std::filesystem::path& file, const Fields& fields) {
    Id3v2Tag tag;
    if (!fileExists(file) || !tag.Load(file))
        return fail("Can not read tag from the file: ", file.string());
    using Setter = void (Id3v2Tag::*)(std::string_view);
    // Member function pointers keyed by the field names of the command line. Track is left out
    // because its text must first become a number within range; Genre is passed on as text here,
    // with no lookup by name or index.
    const std::map<std::string, Setter> setters = {
        {"Title", &Id3v2Tag::setTitle},         {"Artist", &Id3v2Tag::setArtist},
        {"Album", &Id3v2Tag::setAlbum},         {"Year", &Id3v2Tag::setYear},
        {"Genre", &Id3v2Tag::setGenre},         {"Comment", &Id3v2Tag::setComment},
        {"Composer", &Id3v2Tag::setComposer},   {"Encoder", &Id3v2Tag::setEncoder},
        {"Copyright", &Id3v2Tag::setCopyright}, {"Language", &Id3v2Tag::setLanguage},
        {"Link", &Id3v2Tag::setLink},           {"OrigArtist", &Id3v2Tag::setOrigArtist}};
    for (const auto& [name, value] : fields) {
        if (name == "Track") {
            std::uint32_t track = 0;
            if (!trackNumber(value, tageditor::kId3v2TrackMax, track)) return false;
            tag.setTrack(std::uint16_t(track));
        } else if (auto it = setters.find(name); it != setters.end()) {
            (tag.*(it->second))(value);
        } else {
            return fail("unknown id3v2 field ", name);
        }
    }
    return tag.Save(file) || fail("Can not save tag to the file: ", file.string());
}

// Needs a file that OggVorbisFile can load; the edits go into the loaded object, and Save is
// reached only if each field was accepted.
bool setOgg(const std::filesystem::path& file, const Fields& fields) {
    OggVorbisFile ogg;
    if (!ogg.Load(file)) return fail("not an Ogg Vorbis file: ", file.string());
    // Pointers to data members, not setters: the text is assigned exactly as given, and when a
    // field is named twice the later value replaces the earlier one.
    const std::map<std::string, std::string OggVorbisFile::*> texts = {
        {"Title", &OggVorbisFile::Title}, {"Artist", &OggVorbisFile::Artist},
        {"Album", &OggVorbisFile::Album}, {"Date", &OggVorbisFile::Date},
        {"Genre", &OggVorbisFile::Genre}, {"Comment", &OggVorbisFile::Comment}};
    for (const auto& [name, value] : fields) {
        if (name == "Track") {
            std::uint32_t track = 0;
            if (!trackNumber(value, tageditor::kOggTrackMax, track)) return false;
            ogg.Track = std::uint16_t(track);
        } else if (auto it = texts.find(name); it != texts.end()) {
            ogg.*(it->second) = value;
        } else {
            return fail("unknown ogg field ", name);
        }
    }
    return ogg.Save(file) || fail("Can not save tag to the file: ", file.string());
}

// Serves both passes of tagsCommand: the removal pass calls it with strip set and no fields, the
// saving pass with fields and strip off. SaveWmaTags gets no path, just the record, so that record
// must be the one LoadWmaTags filled for this file.
bool setWma(const std::filesystem::path& file, const Fields& fields, bool strip) {
    WmaTagsData data;
    if (!LoadWmaTags(file, data)) return fail("Sorry ,Could not load the WMA Tag", "");
    // The flag beside each member tells whether a new value goes through wmaShortText first.
    // Description and Lyrics have it off and are stored as given.
    const std::map<std::string, std::pair<std::string WmaTagsData::*, bool>> texts = {
        {"EncodedBy", {&WmaTagsData::EncodedBy, true}},
        {"Genre", {&WmaTagsData::Genre, true}},
        {"Author", {&WmaTagsData::Author, true}},
        {"Composer", {&WmaTagsData::Composer, true}},
        {"Title", {&WmaTagsData::Title, true}},
        {"AlbumTitle", {&WmaTagsData::AlbumTitle, true}},
        {"Year", {&WmaTagsData::Year, true}},
        {"TrackNumber", {&WmaTagsData::TrackNumber, true}},
        {"Url", {&WmaTagsData::Url, true}},
        {"Copyright", {&WmaTagsData::Copyright, true}},
        {"Description", {&WmaTagsData::Description, false}},
        {"Lyrics", {&WmaTagsData::Lyrics, false}}};
    // Clearing comes before the assignments, so values in fields would survive it. Members outside
    // the table, such as SdkVersion, are not touched.
    if (strip) {
        // Removal saves the record with every written field empty.
        for (const auto& [name, field] : texts)
            (data.*(field.first)).clear();
    }
    for (const auto& [name, value] : fields) {
        const auto it = texts.find(name);
        if (it == texts.end()) return fail("unknown wma field ", name);
        data.*(it->second.first) = it->second.second ? wmaShortText(value) : value;
    }
    return SaveWmaTags(data) || fail("Sorry ,Could not save the WMA-Tag", "");
}

// This and the other report functions return one finished JSON object. A failed load does not
// shorten it: "loaded" tells the outcome, and the other keys show what the reader object holds at
// that point.
std::string id3v1Json(const std::filesystem::path& file) {
    Id3v1Tag t;
    JsonObject o;
    // The chain relies on C++17 evaluation order: the call on the left, with its Load, is complete
    // before the arguments of the next add are read. Moving Load later in the chain would report
    // the fields as they were before loading.
    o.add("loaded", t.Load(file))
        .add("Exists", t.Exists)
        .add("Version", int(t.Version))
        .add("Title", t.Title)
        .add("Artist", t.Artist)
        .add("Album", t.Album)
        .add("Year", t.Year)
        .add("Comment", t.Comment)
        .add("Track", int(t.Track))
        .add("Genre", int(t.Genre));
    return o.str();
}

// Load must stay first in the chain here too. The track is reported twice, as the number and as
// the text kept beside it.
std::string id3v2Json(const std::filesystem::path& file) {
    Id3v2Tag t;
    JsonObject o;
    o.add("loaded", t.Load(file))
        .add("Exists", t.Exists)
        .add("Version", int(t.Version))
        .add("Size", int(t.Size))
        .add("Title", t.Title)
        .add("Artist", t.Artist)
        .add("Album", t.Album)
        .add("Track", int(t.Track))
        .add("TrackText", t.TrackText)
        .add("Year", t.Year)
        .add("Genre", t.Genre)
        .add("Comment", t.Comment)
        .add("Composer", t.Composer)
        .add("Encoder", t.Encoder)
        .add("Copyright", t.Copyright)
        .add("Language", t.Language)
        .add("Link", t.Link)
        .add("OrigArtist", t.OrigArtist);
    return o.str();
}

// Duration, Bitrate and IsValid are method calls on the loaded object, so they too depend on Load
// having run at the head of the chain.
std::string oggJson(const std::filesystem::path& file) {
    OggVorbisFile t;
    JsonObject o;
    o.add("loaded", t.Load(file))
        .add("FileSize", t.FileSize)
        .add("Channels", int(t.Channels))
        .add("SampleRate", std::int64_t(t.SampleRate))
        .add("NominalBitrate", int(t.NominalBitrate))
        .add("Samples", t.Samples)
        .add("ID3v2Size", t.ID3v2Size)
        .add("Title", t.Title)
        .add("Artist", t.Artist)
        .add("Album", t.Album)
        .add("Track", int(t.Track))
        .add("Date", t.Date)
        .add("Genre", t.Genre)
        .add("Comment", t.Comment)
        .add("Vendor", t.Vendor)
        .add("StreamVersion", int(t.StreamVersion))
        .add("Serial", int(t.Serial))
        .add("ExtraFields", t.ExtraFields)
        .add("Duration", t.Duration())
        .add("Bitrate", int(t.Bitrate()))
        .add("IsValid", t.IsValid());
    return o.str();
}

// Reports the file through the WmaFile reader, while wmaTagsJson reports the same file through
// LoadWmaTags. The two name some things differently: Artist and Album here are Author and
// AlbumTitle there.
std::string wmaJson(const std::filesystem::path& file) {
    WmaFile t;
    JsonObject o;
    o.add("loaded", t.Load(file))
        .add("Valid", t.Valid)
        .add("FileSize", std::int64_t(t.FileSize))
        .add("Channels", int(t.Channels))
        .add("SampleRate", std::int64_t(t.SampleRate))
        .add("Duration", t.Duration)
        .add("Bitrate", int(t.Bitrate))
        .add("Title", t.Title)
        .add("Artist", t.Artist)
        .add("Album", t.Album)
        .add("Track", int(t.Track))
        .add("Year", t.Year)
        .add("Genre", t.Genre)
        .add("Comment", t.Comment);
    return o.str();
}

// The text keys match the names in setWma's table, so they can be used with --set, except
// SdkVersion. The number and flag keys, such as Bitrate and IsVbr, are only reported; setWma
// refuses them as unknown fields.
std::string wmaTagsJson(const std::filesystem::path& file) {
    WmaTagsData d;
    JsonObject o;
    o.add("loaded", LoadWmaTags(file, d))
        .add("EncodedBy", d.EncodedBy)
        .add("SdkVersion", d.SdkVersion)
        .add("Genre", d.Genre)
        .add("Author", d.Author)
        .add("Title", d.Title)
        .add("AlbumTitle", d.AlbumTitle)
        .add("Composer", d.Composer)
        .add("Url", d.Url)
        .add("TrackNumber", d.TrackNumber)
        .add("Year", d.Year)
        .add("Copyright", d.Copyright)
        .add("Description", d.Description)
        .add("Lyrics", d.Lyrics)
        .add("Bitrate", int(d.Bitrate))
        .add("DurationMs", d.DurationMs)
        .add("FileSize", d.FileSize)
        .add("IsVbr", d.IsVbr);
    return o.str();
}

// Reported only: tagsCommand knows no wav kind for --set or --strip.
std::string wavJson(const std::filesystem::path& file) {
    WavFile t;
    JsonObject o;
    o.add("loaded", t.Load(file))
        .add("Valid", t.Valid)
        .add("FormatId", int(t.FormatId))
        .add("Channels", int(t.Channels))
        .add("SampleRate", std::int64_t(t.SampleRate))
        .add("BytesPerSecond", std::int64_t(t.BytesPerSecond))
        .add("BlockAlign", int(t.BlockAlign))
        .add("BitsPerSample", int(t.BitsPerSample))
        .add("SampleCount", int(t.SampleCount))
        .add("HeaderSize", int(t.HeaderSize))
        .add("FileSize", std::int64_t(t.FileSize))
        .add("FormatName", t.FormatName())
        .add("ChannelModeName", t.ChannelModeName())
        .add("Duration", t.Duration());
    return o.str();
}

// Returns the exit code for a wrong command line, so the parser can end with "return usage()".
// Failures with the file itself give 1 instead.
int usage() {
    std::fprintf(stderr, "usage: velmora-tool tags FILE [--set KIND.Field=VALUE ...] "
                         "[--strip id3v1|id3v2|ogg|wma]\n");
    return 2;
}

// Parses the whole command line before it touches the file, then strips, sets and finally reads
// the file back for the report. Field names and values are checked later, inside the set
// functions, so a bad one is found after the removals and the saves of earlier kinds have been
// done; those stay in the file.
int tagsCommand(const Args& args) {
    std::string file;
    std::vector<std::string> kinds; // in first-use order
    std::map<std::string, Fields> sets;
    std::vector<std::string> strips;
    // Maps the report's key "wmaTags" to "wma", so that both spellings collect their fields under
    // one entry and lead to one save.
    auto kindOf = [](std::string kind) -> std::optional<std::string> {
        if (kind == "wmaTags") kind = "wma";
        if (kind == "id3v1" || kind == "id3v2" || kind == "ogg" || kind == "wma") return kind;
        return std::nullopt;
    };
    // An option given last, without its value, fails the length check, falls through to the final
    // branch and ends in the usage text.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--set" && i + 1 < args.size()) {
            const std::string& s = args[++i];
            const std::size_t dot = s.find('.'), eq = s.find('=');
            // The first dot and the first equals sign split the text, so a value may contain both.
            // In "id3v1.Title=a.b=c" dot is 5 and eq is 11, which gives the kind "id3v1", the
            // field "Title" and the value "a.b=c". In "Title=a.b" the dot comes after the equals
            // sign, and the text is refused.
            if (dot == std::string::npos || eq == std::string::npos || eq < dot) return usage();
            const auto kind = kindOf(s.substr(0, dot));
            if (!kind) return usage();
            // This test must come before the next line, whose operator[] creates the entry. It
            // keeps each kind once in kinds, so all its fields are applied in a single load and
            // save.
            if (!sets.count(*kind)) kinds.push_back(*kind);
            sets[*kind].emplace_back(s.substr(dot + 1, eq - dot - 1), s.substr(eq + 1));
        } else if (args[i] == "--strip" && i + 1 < args.size()) {
            const auto kind = kindOf(args[++i]);
            if (!kind) return usage();
            strips.push_back(*kind);
        } else if (file.empty() && args[i].rfind("--", 0) != 0) {
            file = args[i];
        } else {
            return usage();
        }
    }
    if (file.empty()) return usage();
    const std::filesystem::path path(file);
    // The readers see a file they cannot read as one without tags; say so instead.
    if (std::string error; !checkReadable(path, &error)) {
        std::fprintf(stderr, "velmora-tool tags: %s\n", error.c_str());
        return 1;
    }

    // Removals first, then saves, each by the editor's rules.
    for (const std::string& kind : strips) {
        bool ok;
        // Looked up again for each removal; the && then keeps the strip from running when the file
        // is gone.
        const bool exists = fileExists(path);
        if (kind == "id3v1")
            ok = exists && Id3v1Tag().Strip(path);
        else if (kind == "id3v2")
            ok = exists && Id3v2Tag().Strip(path);
        else if (kind == "ogg") {
            // Here Strip is called on an object that has loaded the file, unlike the two ID3
            // kinds, which strip with a fresh object.
            OggVorbisFile ogg;
            ok = exists && ogg.Load(path) && ogg.Strip(path);
        } else
            ok = exists && setWma(path, {}, true);
        if (!ok) {
            std::fprintf(stderr, "velmora-tool tags: Can not remove tag from the file: %s\n",
                         file.c_str());
            return 1;
        }
    }
    // As this runs after the removals, --strip and --set for the same kind combine: the old tag is
    // removed, then the new fields are saved.
    for (const std::string& kind : kinds) {
        bool ok;
        if (kind == "id3v1")
            ok = setId3v1(path, sets[kind]);
        else if (kind == "id3v2")
            ok = setId3v2(path, sets[kind]);
        else if (kind == "ogg")
            ok = setOgg(path, sets[kind]);
        else
            ok = setWma(path, sets[kind], false);
        // The set functions have already printed the reason through fail.
        if (!ok) return 1;
    }

    // Each reader opens the file anew, so the report shows what the edits left on disk, not what
    // was asked for. All six run whatever the file's type is. Their results are already JSON
    // objects and therefore go in through addRaw, not as strings.
    JsonObject out;
    out.addRaw("id3v1", id3v1Json(path))
        .addRaw("id3v2", id3v2Json(path))
        .addRaw("ogg", oggJson(path))
        .addRaw("wma", wmaJson(path))
        .addRaw("wmaTags", wmaTagsJson(path))
        .addRaw("wav", wavJson(path));
    std::printf("%s\n", out.str().c_str());
    return 0;
}

} // namespace

VELMORA_TOOL_COMMAND(tags,
                     "tags FILE [--set KIND.Field=VALUE ...] [--strip id3v1|id3v2|ogg|wma]   "
                     "tags and headers as each reader loads them; edit them",
                     tagsCommand);

} // namespace velmora::tool
