#pragma once
// OggVorbisFile: stream facts and the comment header of an Ogg Vorbis file. A
// save rebuilds the header pages that carry the comment and setup packets
// (however many pages they take), renumbers the pages after them and sets
// every changed page's checksum. Texts are held as UTF-8.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The Ogg page checksum (polynomial 0x04C11DB7, initial value 0, no inversion).
std::uint32_t oggCrc(std::string_view data, std::uint32_t crc = 0);

// What a scan of the file finds.
struct OggFileInfo {
    std::uint64_t fileSize = 0;
    std::int64_t id3v2Size = 0;
    std::uint8_t streamVersion = 0;
    std::uint32_t serial = 0;
    std::uint64_t secondPagePos = 0; // first page after the identification page
    std::uint64_t headerEndPos = 0;  // first page after the one that ends the setup packet
    std::uint32_t headerPages = 0;   // pages from secondPagePos to headerEndPos
    std::uint32_t secondPageSeq = 0;
    bool lastHeaderPageEos = false;
    bool rewritable = false;    // the header pages hold just the two packets
    std::string identification; // the identification packet
    std::string comment;        // the whole comment packet ("" when none)
    std::string setup;          // the whole setup packet
    std::int64_t samples = 0;   // granule position of the stream's last page
};

// Parsed comment packet.
struct VorbisComments {
    std::string vendor;
    std::vector<std::string> entries; // NAME=value as stored
};
bool parseVorbisComments(std::string_view packet, VorbisComments& out);

class OggVorbisFile {
public:
    OggVorbisFile() = default;
    void Reset() { *this = OggVorbisFile(); }

    std::int64_t FileSize = 0;
    std::uint8_t Channels = 0;
    std::uint32_t SampleRate = 0;
    std::uint16_t NominalBitrate = 0; // kbit/s
    std::int64_t Samples = 0;
    std::int64_t ID3v2Size = 0;
    std::string Title;
    std::string Artist;
    std::string Album;
    std::uint16_t Track = 0;
    std::string Date;
    std::string Genre;
    std::string Comment;
    std::string Vendor;
    std::uint8_t StreamVersion = 0;
    std::int32_t Serial = 0;
    // Every field with another name, as NAME=value pieces joined by zero bytes.
    std::string ExtraFields;

    // True when the file is an Ogg Vorbis stream.
    bool Load(const std::filesystem::path& path);
    // Rewrites the comment header from the fields.
    bool Save(const std::filesystem::path& path) const;
    // Empties the editable fields and ExtraFields, then saves.
    bool Strip(const std::filesystem::path& path);

    double Duration() const;
    std::uint16_t Bitrate() const;
    bool IsValid() const;

    // The comment packet a save writes, given the vendor text to keep.
    std::string buildCommentPacket(std::string_view vendor) const;

private:
    // The other entries exactly as the last Load read them; a save writes
    // these while ExtraFields is what that Load made of them (a value may
    // itself hold zero bytes, which the joined text cannot tell apart).
    std::vector<std::string> extraEntries_;
    std::string extraFieldsLoaded_;
};

// Scans a file; false when it is not Ogg Vorbis (or cannot be read).
bool scanOgg(const std::filesystem::path& path, OggFileInfo& info);

} // namespace velmora
