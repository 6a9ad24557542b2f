/*
 * Reads an ASF header object into plain fields and a list of attributes, and builds a new header
 * from the attributes as they then stand. parse also keeps the bytes of every top-level object,
 * and build walks through these: objects that hold attributes are replaced, the others are copied,
 * with the file size patched in File Properties. parse therefore has to succeed before build.
 * Attribute values stay raw bytes in both directions; asfStringValue and asfMakeString convert
 * text.
 */
#include "tags/AsfHeader.h"

#include "common/TextEncoding.h"
#include "tags/TagFileIo.h"

#include <cstdlib>

namespace velmora {

using tagio::le16;
using tagio::le32;
using tagio::le64;

// Expects the full 36 characters with dashes and does not check them.
// "75B22630-668E-11CF-A6D9-..." gives the bytes 30 26 B2 75, 8E 66, CF 11, A6 D9 and so on.
std::string asfGuid(std::string_view t) {
    // 8-4-4-4-12 hex digits; the first three groups are stored little-endian.
    auto hexByte = [&](std::size_t at) {
        const char pair[3] = {t[at], t[at + 1], '\0'};
        return char(std::strtoul(pair, nullptr, 16));
    };
    std::string g;
    for (std::size_t i : {6, 4, 2, 0})
        g += hexByte(i);
    for (std::size_t i : {11, 9})
        g += hexByte(i);
    for (std::size_t i : {16, 14})
        g += hexByte(i);
    // The last two groups keep the order of the text; the indexes step over the dashes at 18 and
    // 23.
    for (std::size_t i : {19, 21, 24, 26, 28, 30, 32, 34})
        g += hexByte(i);
    return g;
}

namespace asf {
const std::string kHeader = asfGuid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
const std::string kFileProperties = asfGuid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
const std::string kStreamProperties = asfGuid("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
const std::string kContentDescription = asfGuid("75B22633-668E-11CF-A6D9-00AA0062CE6C");
const std::string kExtendedContentDescription = asfGuid("D2D0A440-E307-11D2-97F0-00A0C95EA850");
const std::string kHeaderExtension = asfGuid("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
const std::string kMetadata = asfGuid("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
const std::string kMetadataLibrary = asfGuid("44231C94-9498-49D1-A141-1D134E457054");
const std::string kStreamBitrateProperties = asfGuid("7BF875CE-468D-11D1-8D82-006097C9A2B2");
} // namespace asf

namespace {

// The order is that of the lengths and strings in the object. build finds the slot by these names,
// so they serve as keys.
constexpr const char* kContentNames[5] = {"Title", "Author", "Copyright", "Description", "Rating"};

// The stored size counts the 24 bytes of GUID and size field as well: 10 bytes of content give 34.
std::string objectHeader(const std::string& guid, std::uint64_t contentSize) {
    std::string o = guid;
    tagio::putLe64(o, contentSize + 24);
    return o;
}

// Splits a run of objects (each GUID + 64-bit size + content) into their bytes.
bool splitObjects(std::string_view run, std::size_t count, std::vector<std::string>& out,
                  bool countKnown) {
    std::size_t pos = 0;
    std::size_t n = 0;
    while (pos < run.size() && (!countKnown || n < count)) {
        if (run.size() - pos < 24) return false;
        const std::uint64_t size = le64(run, pos + 16);
        // A size below 24 could stop the loop from advancing. Comparing with the bytes left,
        // instead of adding size to pos, cannot overflow.
        if (size < 24 || size > run.size() - pos) return false;
        out.emplace_back(run.substr(pos, std::size_t(size)));
        pos += std::size_t(size);
        ++n;
    }
    // With a known count, bytes after the last object are ignored, but too few objects is a
    // failure.
    return !countKnown || n == count;
}

// Records start at 26, after the object header and a 16-bit count, and have 12 fixed bytes before
// name and value. pos stays within the object, so the subtractions cannot wrap. A record that runs
// past the end stops the reading; those before it are kept.
void parseMetadataRecords(std::string_view o, AsfAttribute::Place place,
                          std::vector<AsfAttribute>& attributes) {
    if (o.size() < 26) return;
    const std::uint16_t count = le16(o, 24);
    std::size_t pos = 26;
    for (std::uint16_t i = 0; i < count && o.size() - pos >= 12; ++i) {
        AsfAttribute a;
        a.place = place;
        a.language = le16(o, pos);
        a.stream = le16(o, pos + 2);
        const std::uint16_t nameLen = le16(o, pos + 4);
        a.type = le16(o, pos + 6);
        const std::uint32_t dataLen = le32(o, pos + 8);
        pos += 12;
        if (nameLen > o.size() - pos) return;
        a.rawName = std::string(o.substr(pos, nameLen));
        pos += nameLen;
        if (dataLen > o.size() - pos) return;
        a.value = std::string(o.substr(pos, dataLen));
        pos += dataLen;
        a.name = asfStringValue(a.rawName);
        attributes.push_back(std::move(a));
    }
}

// The stored bytes win over name, so an unchanged name is written back exactly. To rename an
// attribute, rawName must be cleared or replaced too.
std::string rawNameOf(const AsfAttribute& a) {
    return a.rawName.empty() ? asfMakeString(a.name) : a.rawName;
}

// Returns an empty string when no attribute belongs to this place; build then leaves the object
// out.
std::string buildMetadata(const std::vector<AsfAttribute>& attributes, AsfAttribute::Place place,
                          const std::string& guid) {
    std::string body;
    std::uint16_t count = 0;
    for (const AsfAttribute& a : attributes) {
        if (a.place != place) continue;
        const std::string name = rawNameOf(a);
        tagio::putLe16(body, place == AsfAttribute::Place::Metadata ? 0 : a.language);
        tagio::putLe16(body, a.stream);
        tagio::putLe16(body, std::uint16_t(name.size()));
        tagio::putLe16(body, a.type);
        tagio::putLe32(body, std::uint32_t(a.value.size()));
        body += name;
        body += a.value;
        ++count;
    }
    if (count == 0) return {};
    std::string content;
    tagio::putLe16(content, count);
    return objectHeader(guid, content.size() + body.size()) + content + body;
}

} // namespace

// Cuts at the first zero character, which removes the terminator and whatever follows it.
std::string asfStringValue(std::string_view value) {
    std::string text = utf16ToUtf8(value, Utf16Order::LittleEndian);
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

std::string asfMakeString(std::string_view utf8) {
    return utf8ToUtf16(utf8, Utf16Order::LittleEndian) + std::string(2, '\0');
}

bool AsfHeader::parse(std::string_view h) {
    *this = AsfHeader();
    // The 30 bytes are the object header, a 32-bit count and two reserved bytes. The view must
    // hold exactly the header object, since its stored size is compared with the whole length.
    if (h.size() < 30 || h.substr(0, 16) != asf::kHeader || le64(h, 16) != h.size()) return false;
    const std::uint32_t count = le32(h, 24);
    reserved_ = std::string(h.substr(28, 2));
    if (!splitObjects(h.substr(30), count, objects_, true)) return false;
    // An object too short for the fields read here is skipped without an error and remains in
    // objects_.
    for (const std::string& o : objects_) {
        const std::string_view guid = std::string_view(o).substr(0, 16);
        // 104 is the end of the last field read, the 32-bit value at 100.
        if (guid == asf::kFileProperties && o.size() >= 104) {
            fileSize = le64(o, 40);
            playDuration100ns = le64(o, 64);
            prerollMs = le64(o, 80);
            maxBitrate = le32(o, 100);
        } else if (guid == asf::kStreamBitrateProperties && o.size() >= 26) {
            const std::uint16_t n = le16(o, 24);
            totalStreamBitrate = 0;
            // Entries have 6 bytes with the rate in the last four, hence the + 2. Two entries need
            // 26 + 12 = 38 bytes; an entry cut off by the end is not added.
            for (std::size_t i = 0; i < n && 26 + i * 6 + 6 <= o.size(); ++i)
                totalStreamBitrate += le32(o, 26 + i * 6 + 2);
        } else if (guid == asf::kContentDescription && o.size() >= 34) {
            // Five 16-bit lengths fill bytes 24 to 33, so the strings start at 34, one directly
            // after the other.
            std::size_t pos = 34;
            for (std::size_t i = 0; i < 5; ++i) {
                const std::uint16_t len = le16(o, 24 + 2 * i);
                if (len > o.size() - pos) break;
                AsfAttribute a;
                a.place = AsfAttribute::Place::ContentDescription;
                a.name = kContentNames[i];
                a.value = o.substr(pos, len);
                pos += len;
                // An empty string gives no attribute, but the loop goes on to the next name.
                if (len > 0) attributes.push_back(std::move(a));
            }
        } else if (guid == asf::kExtendedContentDescription && o.size() >= 26) {
            const std::uint16_t n = le16(o, 24);
            std::size_t pos = 26;
            for (std::uint16_t i = 0; i < n && o.size() - pos >= 2; ++i) {
                AsfAttribute a;
                const std::uint16_t nameLen = le16(o, pos);
                pos += 2;
                // The 4 covers the type and the value length behind the name, so both can be read
                // without another test.
                if (std::size_t(nameLen) + 4 > o.size() - pos) break;
                a.rawName = o.substr(pos, nameLen);
                pos += nameLen;
                a.type = le16(o, pos);
                const std::uint16_t valueLen = le16(o, pos + 2);
                pos += 4;
                if (valueLen > o.size() - pos) break;
                a.value = o.substr(pos, valueLen);
                pos += valueLen;
                a.name = asfStringValue(a.rawName);
                attributes.push_back(std::move(a));
            }
        } else if (guid == asf::kHeaderExtension && o.size() >= 46) {
            hasHeaderExtension = true;
            const std::uint32_t dataSize = le32(o, 42);
            // The 46 bytes before the data end with its 32-bit size at 42. If the size is too
            // large, the contents are skipped and parsing continues.
            if (dataSize > o.size() - 46) continue;
            std::vector<std::string> inner;
            // The result is ignored on purpose here: objects split off before a damaged one are
            // still read. build is stricter and gives up on such data.
            splitObjects(std::string_view(o).substr(46, dataSize), 0, inner, false);
            for (const std::string& e : inner) {
                const std::string_view g = std::string_view(e).substr(0, 16);
                if (g == asf::kMetadata)
                    parseMetadataRecords(e, AsfAttribute::Place::Metadata, attributes);
                else if (g == asf::kMetadataLibrary)
                    parseMetadataRecords(e, AsfAttribute::Place::MetadataLibrary, attributes);
            }
        }
    }
    return true;
}

// restOfFileSize is the number of bytes that will follow the new header. An empty result means the
// attributes could not be written; objects_ stays unchanged either way.
std::string AsfHeader::build(std::uint64_t restOfFileSize) const {
    using Place = AsfAttribute::Place;
    // Content Description: its five strings, each at most 65535 bytes.
    std::string cdValues[5];
    bool anyCd = false;
    for (const AsfAttribute& a : attributes) {
        if (a.place != Place::ContentDescription) continue;
        // If a name occurs twice the later value wins, and a name outside the five is not written.
        for (std::size_t i = 0; i < 5; ++i)
            if (a.name == kContentNames[i]) cdValues[i] = a.value;
    }
    std::string cd;
    for (const std::string& v : cdValues) {
        if (v.size() > 0xFFFF) return {};
        anyCd = anyCd || !v.empty();
    }
    if (anyCd) {
        std::string content;
        for (const std::string& v : cdValues)
            tagio::putLe16(content, std::uint16_t(v.size()));
        for (const std::string& v : cdValues)
            content += v;
        cd = objectHeader(asf::kContentDescription, content.size()) + content;
    }
    // Extended Content Description: names and values of at most 65535 bytes.
    std::string ecd;
    {
        std::string body;
        std::uint16_t count = 0;
        for (const AsfAttribute& a : attributes) {
            if (a.place != Place::Extended) continue;
            const std::string name = rawNameOf(a);
            // The count is tested before it is raised, so it cannot wrap around to 0.
            if (name.size() > 0xFFFF || a.value.size() > 0xFFFF || count == 0xFFFF) return {};
            tagio::putLe16(body, std::uint16_t(name.size()));
            body += name;
            tagio::putLe16(body, a.type);
            tagio::putLe16(body, std::uint16_t(a.value.size()));
            body += a.value;
            ++count;
        }
        if (count > 0) {
            std::string content;
            tagio::putLe16(content, count);
            ecd = objectHeader(asf::kExtendedContentDescription, content.size() + body.size()) +
                  content + body;
        }
    }
    const std::string metadata = buildMetadata(attributes, Place::Metadata, asf::kMetadata);
    const std::string library =
        buildMetadata(attributes, Place::MetadataLibrary, asf::kMetadataLibrary);

    std::vector<std::string> out;
    // Each flag marks that the first object of its kind has been dealt with. Further Content
    // Description objects are dropped, and one whose attributes are all gone disappears, because
    // the new bytes are empty.
    bool cdDone = false, ecdDone = false, metaDone = false;
    for (const std::string& o : objects_) {
        const std::string_view guid = std::string_view(o).substr(0, 16);
        if (guid == asf::kContentDescription) {
            if (!cdDone && !cd.empty()) out.push_back(cd);
            cdDone = true;
        } else if (guid == asf::kExtendedContentDescription) {
            if (!ecdDone && !ecd.empty()) out.push_back(ecd);
            ecdDone = true;
        } else if (guid == asf::kHeaderExtension && o.size() >= 46 && !metaDone) {
            // Rebuilt with the new Metadata and Metadata Library objects in the
            // place of the old ones (or at its end); its other objects as stored.
            const std::uint32_t dataSize = le32(o, 42);
            std::vector<std::string> inner;
            if (dataSize > o.size() - 46 ||
                !splitObjects(std::string_view(o).substr(46, dataSize), 0, inner, false))
                return {};
            std::string data;
            bool mDone = false, lDone = false;
            for (const std::string& e : inner) {
                const std::string_view g = std::string_view(e).substr(0, 16);
                if (g == asf::kMetadata) {
                    if (!mDone) data += metadata;
                    mDone = true;
                } else if (g == asf::kMetadataLibrary) {
                    if (!lDone) data += library;
                    lDone = true;
                } else {
                    data += e;
                }
            }
            if (!mDone) data += metadata;
            if (!lDone) data += library;
            // The first 42 bytes are kept, the total size at 16 is overwritten and the data size
            // appended. With 100 bytes of data these are 146 and 100.
            std::string he = o.substr(0, 42);
            tagio::setLe64(he, 16, 46 + data.size());
            tagio::putLe32(he, std::uint32_t(data.size()));
            out.push_back(he + data);
            metaDone = true;
        } else {
            out.push_back(o);
        }
    }
    // Metadata objects live inside the header extension, so without one to rebuild there is no
    // place for them.
    if (!metaDone && (!metadata.empty() || !library.empty())) return {};
    if (!cdDone && !cd.empty()) out.push_back(cd);
    if (!ecdDone && !ecd.empty()) out.push_back(ecd);

    // The total has to be known before writing, as it goes into both the header and File
    // Properties. The patch below replaces bytes in place and leaves the total valid.
    std::uint64_t size = 30;
    for (const std::string& o : out)
        size += o.size();
    std::string h = asf::kHeader;
    tagio::putLe64(h, size);
    tagio::putLe32(h, std::uint32_t(out.size()));
    h += reserved_;
    for (std::string& o : out) {
        // With a header of 5000 bytes and 1000000 bytes after it, 1005000 is stored. out holds
        // copies, so the parsed objects keep their old value.
        if (o.compare(0, 16, asf::kFileProperties) == 0 && o.size() >= 48)
            tagio::setLe64(o, 40, size + restOfFileSize);
        h += o;
    }
    return h;
}

} // namespace velmora
