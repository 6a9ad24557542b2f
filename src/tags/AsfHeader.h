#pragma once
// Our own editor of the ASF header object: reads the attributes of the
// Content Description, Extended Content Description, Metadata and Metadata
// Library objects, and builds a new header from edited attributes with sizes
// and object counts right. Objects it does not edit are kept byte for byte;
// the data and index objects after the header are never touched.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

std::string asfGuid(std::string_view text); // standard text form -> 16 bytes as stored

namespace asf {
extern const std::string kHeader, kFileProperties, kStreamProperties, kContentDescription,
    kExtendedContentDescription, kHeaderExtension, kMetadata, kMetadataLibrary,
    kStreamBitrateProperties;
} // namespace asf

struct AsfAttribute {
    enum class Place { ContentDescription, Extended, Metadata, MetadataLibrary };
    Place place = Place::Extended;
    std::string name;       // UTF-8
    std::string rawName;    // as stored (UTF-16LE with terminator); empty for new attributes
    std::uint16_t type = 0; // 0 string, 1 bytes, 2 bool, 3 dword, 4 qword, 5 word, 6 guid
    std::string value;      // as stored
    std::uint16_t language = 0;
    std::uint16_t stream = 0;
};

class AsfHeader {
public:
    // Parses a header object (its whole bytes); false when it is not one.
    bool parse(std::string_view header);
    // The header object rebuilt from the attributes; empty on failure (a value
    // too long for the object it must go in). fileSize is the size the whole
    // file will have minus the old header plus the new one: the File Properties
    // object is updated to it.
    std::string build(std::uint64_t restOfFileSize) const;

    std::vector<AsfAttribute> attributes;

    // Facts from the File Properties object.
    std::uint64_t playDuration100ns = 0;
    std::uint64_t prerollMs = 0;
    std::uint64_t fileSize = 0;
    std::uint32_t maxBitrate = 0;
    std::uint32_t totalStreamBitrate = 0; // from the Stream Bitrate Properties object
    bool hasHeaderExtension = false;

private:
    std::vector<std::string> objects_; // top-level objects as stored
    std::string reserved_;             // the two reserved bytes
};

// Text of a string attribute value (UTF-16LE, terminator removed) as UTF-8.
std::string asfStringValue(std::string_view value);
std::string asfMakeString(std::string_view utf8); // UTF-16LE with terminator

} // namespace velmora
