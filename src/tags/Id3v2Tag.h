#pragma once
// Id3v2Tag: the ID3v2 tag at the start of a file. Versions 2.2, 2.3 and 2.4 are
// read; a save writes version 2.3 and carries every frame it does not write
// itself into the new tag (converted from 2.2 or 2.4 where needed), so
// pictures, lyrics and private frames survive. Texts are held as UTF-8.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Size of the whole tag, header included, from its first 10 bytes: the four
// size bytes taken whole (bit 7 not masked), plus 10, plus 10 more with the
// footer flag 0x10; 0 when that exceeds fileSize or the bytes are not "ID3".
std::int64_t id3v2TagSize(std::string_view header, std::uint64_t fileSize);

// One frame of a tag as read from the file.
struct Id3v2Frame {
    std::string id;          // 3 characters for version 2.2, else 4
    std::uint8_t flags[2]{}; // as stored (none for 2.2)
    std::string raw;         // content as stored, tag-level unsynchronisation undone
    std::string data;        // content with frame-level extras undone (see readable)
    bool readable = true;    // false for compressed or encrypted content
};

struct ParsedId3v2 {
    bool exists = false;
    std::uint8_t version = 0;
    std::uint8_t flags = 0;
    std::int64_t size = 0;
    std::vector<Id3v2Frame> frames;
    std::array<int, 16> slotFrame; // index into frames of each slot's frame, -1 for none
    ParsedId3v2() { slotFrame.fill(-1); }
};

// Parses a tag held in memory: tag holds the bytes from the file's start (at
// least the header; frames beyond its end are not read).
ParsedId3v2 parseId3v2(std::string_view tag, std::uint64_t fileSize);

// Decoding of a text frame's content (encoding byte first) to UTF-8.
std::string id3v2DecodeText(std::string_view content);

class Id3v2Tag {
public:
    Id3v2Tag() = default;
    void Reset() { *this = Id3v2Tag(); }

    bool Exists = false;
    std::uint8_t Version = 0;
    std::int32_t Size = 0;
    std::string Title;
    std::string Artist;
    std::string Album;
    std::uint16_t Track = 0;
    std::string TrackText;
    std::string Year;
    std::string Genre;
    std::string Comment;
    std::string Composer;
    std::string Encoder;
    std::string Copyright;
    std::string Language;
    std::string Link;
    std::string OrigArtist;

    // Setters: leading and trailing bytes of value 0x20 or below are removed.
    void setTitle(std::string_view v);
    void setArtist(std::string_view v);
    void setAlbum(std::string_view v);
    void setTrack(std::uint16_t v) { Track = v; }
    void setYear(std::string_view v);
    void setGenre(std::string_view v);
    void setComment(std::string_view v);
    void setComposer(std::string_view v);
    void setEncoder(std::string_view v);
    void setCopyright(std::string_view v);
    void setLanguage(std::string_view v);
    void setLink(std::string_view v);
    void setOrigArtist(std::string_view v);

    // False only when the file's first 10 bytes cannot be read.
    bool Load(const std::filesystem::path& path);
    // Writes a version 2.3 tag from the fields, replacing any existing tag and
    // keeping the frames it does not write.
    bool Save(const std::filesystem::path& path) const;
    // Removes the tag; false when the file has none.
    bool Strip(const std::filesystem::path& path) const;

    // Fills the fields from a parsed tag (as Load does after reading the file).
    void fromTag(const ParsedId3v2& tag);
    // The tag bytes a save writes in front of the audio, given the file's
    // current tag (may be empty) and the padding.
    std::string buildTag(const ParsedId3v2& current, std::int64_t padding) const;
    std::vector<Id3v2Frame> framesToWrite(const ParsedId3v2& current) const;

private:
    // Removes from out (frames from index written on are carried over from
    // the old tag) those that would make a field read back other than set.
    void dropCarriedFeeders(std::vector<Id3v2Frame>& out, std::size_t written) const;
};

} // namespace velmora
