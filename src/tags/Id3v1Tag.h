#pragma once
// Id3v1Tag: the 128-byte ID3v1 tag (versions 1.0 and 1.1) at the end of an MPEG
// audio file. Texts are held as UTF-8; in the file they are Windows-1252, and
// characters that code page lacks are written as '?'.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

class Id3v1Tag {
public:
    Id3v1Tag() = default;
    void Reset() { *this = Id3v1Tag(); }

    bool Exists = false;
    std::uint8_t Version = 1; // 1 = ID3v1.0, 2 = ID3v1.1
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string Comment;
    std::uint8_t Track = 0;   // 0 = none
    std::uint8_t Genre = 255; // index into GenreNames; 148..255 name no genre

    // Setters: trailing bytes of value 0x20 or below are removed, then the text
    // is cut to the field's width (30 bytes; 4 for the year) in the file's code page.
    void setTitle(std::string_view text);
    void setArtist(std::string_view text);
    void setAlbum(std::string_view text);
    void setYear(std::string_view text);
    void setComment(std::string_view text);
    void setTrack(std::uint8_t track) { Track = track; }
    void setGenre(std::uint8_t genre) { Genre = genre; }

    // False only when the file's last 128 bytes could not be read.
    bool Load(const std::filesystem::path& path);
    // Writes the fields as the file's tag, replacing an existing one.
    bool Save(const std::filesystem::path& path) const;
    // Removes the tag; true also when there was none.
    bool Strip(const std::filesystem::path& path) const;

    // The 128-byte block Save writes.
    std::string block() const;
    // Fills the fields from a 128-byte block (Exists false when it is not a tag).
    void parseBlock(std::string_view block);
};

} // namespace velmora
