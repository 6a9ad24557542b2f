/*
 * Reads WMA files along two separate paths and writes their tags back. WmaFile::Load steps through
 * the header objects in the file and collects audio facts and seven texts. LoadWmaTags and
 * SaveWmaTags instead read the whole header into memory and work on the attributes that AsfHeader
 * parses from it. LoadWmaTags also remembers its path for the SaveWmaTags overload that takes
 * none, so a load must come before that one. A save builds a new header, copies the rest of the
 * file behind it and commits both as a replacement.
 */
#include "tags/WmaFile.h"

#include "common/AtomicFile.h"
#include "common/TextEncoding.h"
#include "tags/AsfHeader.h"
#include "tags/TagFileIo.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cinttypes>
#include <cstdio>

namespace velmora {
namespace {

using tagio::le16;
using tagio::le32;
using tagio::le64;

// Lets attribute names be compared without regard to case. The cast matters because toupper is
// undefined for negative values other than EOF, which bytes from 0x80 up may be.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// min(L / 2, 250) UTF-16 units of a length-L string, as trimmed UTF-8.
std::string readerString(std::string_view bytes) {
    // Halving drops an odd last byte, and the cap is in units, not bytes: 11 bytes give 5 units,
    // 600 bytes give 250. A terminating zero that comes through the conversion is removed by
    // trimBoth.
    const std::size_t units = std::min<std::size_t>(bytes.size() / 2, 250);
    const std::string text = utf16ToUtf8(bytes.substr(0, units * 2), Utf16Order::LittleEndian);
    return std::string(tagio::trimBoth(text));
}

// Reads the header object; false when the file is not ASF or cannot be read.
bool readHeaderObject(const tagio::ReadFile& file, std::string& header) {
    std::string start;
    if (!file.readExact(0, 30, start) || start.compare(0, 16, asf::kHeader) != 0) return false;
    const std::uint64_t size = le64(start, 16);
    // The fixed part alone takes 30 bytes. A size beyond the end of the file is refused before
    // memory for it is allocated.
    if (size < 30 || size > file.size()) return false;
    return file.readExact(0, std::size_t(size), header);
}

// The position of a name is its index in the text array of WmaFile::Load, whose Content
// Description targets and final assignments use the same numbers, so the order must not change.
// The names are in upper case because they are compared with the result of upper.
constexpr std::array<const char*, 7> kReaderNames = {
    "WM/TITLE", "WM/AUTHOR", "WM/ALBUMTITLE", "WM/TRACK", "WM/YEAR", "WM/GENRE", "WM/DESCRIPTION"};

} // namespace

// Cuts after 255 characters, not bytes, so a multi-byte character is not split: of 300 two-byte
// characters the first 510 bytes remain.
std::string wmaShortText(std::string_view utf8) {
    std::size_t pos = 0, chars = 0;
    while (pos < utf8.size() && chars < 255) {
        decodeUtf8At(utf8, pos);
        ++chars;
    }
    return std::string(utf8.substr(0, pos));
}

// False means the file could not be read or an object is malformed. A file that is not ASF, or
// whose audio values are out of range, gives true with Valid false. The fields are filled only
// after all objects have been read, so a failure midway leaves them reset.
bool WmaFile::Load(const std::filesystem::path& path) {
    Reset();
    tagio::ReadFile file(path);
    if (!file.isOpen()) return false;
    std::string guid;
    if (!file.readExact(0, 16, guid)) return false;
    if (guid != asf::kHeader) return true;
    std::string h;
    if (!file.readExact(0, 30, h)) return false;
    const std::uint32_t count = le32(h, 24);

    std::uint32_t maxBitrate = 0, sampleRate = 0, bytesPerSecond = 0;
    std::uint16_t channels = 0;
    // Texts in the order the objects give them: a later one overwrites.
    std::array<std::string, 7> text;
    std::uint64_t pos = 30;
    std::string o;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string head;
        if (!file.readExact(pos, 24, head)) return false;
        // The 24-byte object header has just been read at pos, so file.size() - pos cannot wrap.
        // The lower limit of 24 makes pos advance on each round.
        const std::uint64_t size = le64(head, 16);
        // An object reaching past the end of the file is a short read.
        if (size < 24 || size > file.size() - pos) return false;
        const std::string_view g = std::string_view(head).substr(0, 16);
        // Only these four kinds of object are loaded into memory; others are stepped over by their
        // size.
        const bool wanted = g == asf::kFileProperties || g == asf::kStreamProperties ||
                            g == asf::kContentDescription || g == asf::kExtendedContentDescription;
        if (wanted) {
            if (!file.readExact(pos, std::size_t(size), o)) return false;
            if (g == asf::kFileProperties) {
                if (o.size() < 104) return false;
                maxBitrate = le32(o, 100);
            } else if (g == asf::kStreamProperties) {
                // The last field used here is the four bytes at 86, hence at least 90 bytes. When
                // several stream objects are present, the values of the last one remain.
                if (o.size() < 90) return false;
                channels = le16(o, 80);
                sampleRate = le32(o, 82);
                bytesPerSecond = le32(o, 86);
            } else if (g == asf::kContentDescription) {
                if (o.size() < 34) return false;
                std::size_t p = 34;
                // Title, author, copyright, description, rating.
                constexpr int targets[5] = {0, 1, -1, 6, -1};
                for (std::size_t k = 0; k < 5; ++k) {
                    const std::uint16_t len = le16(o, 24 + 2 * k);
                    if (len > o.size() - p) return false;
                    // An empty text does not overwrite one that an earlier object supplied.
                    if (targets[k] >= 0 && len > 0)
                        text[std::size_t(targets[k])] =
                            readerString(std::string_view(o).substr(p, len));
                    p += len;
                }
            } else {
                if (o.size() < 26) return false;
                const std::uint16_t n = le16(o, 24);
                std::size_t p = 26;
                for (std::uint16_t k = 0; k < n; ++k) {
                    if (o.size() - p < 2) return false;
                    const std::uint16_t nameLen = le16(o, p);
                    // The 6 counts the name length, the type and the value length, two bytes each,
                    // so the reads of type and value length below stay inside the object.
                    if (std::size_t(nameLen) + 6 > o.size() - p) return false;
                    const std::string name =
                        upper(readerString(std::string_view(o).substr(p + 2, nameLen)));
                    p += 2 + nameLen;
                    const std::uint16_t type = le16(o, p);
                    const std::uint16_t valueLen = le16(o, p + 2);
                    p += 4;
                    if (valueLen > o.size() - p) return false;
                    // Type 0 is a string; attributes stored as numbers are passed over here,
                    // unlike in attributeText.
                    if (type == 0) {
                        for (std::size_t e = 0; e < kReaderNames.size(); ++e)
                            if (name == kReaderNames[e])
                                text[e] = readerString(std::string_view(o).substr(p, valueLen));
                        // The comment under the Content Description's own
                        // name, as ffmpeg stores it.
                        if (name == "DESCRIPTION")
                            text[6] = readerString(std::string_view(o).substr(p, valueLen));
                    }
                    p += valueLen;
                }
            }
        }
        pos += size;
    }

    // The values start at 0, so a header without file properties or stream properties also fails
    // this test and leaves Valid false.
    if (!(maxBitrate > 0 && maxBitrate < 320000 && channels >= 1 && channels <= 6 &&
          sampleRate >= 8000 && sampleRate <= 96000 && bytesPerSecond > 0 &&
          bytesPerSecond < 40000))
        return true;
    Valid = true;
    FileSize = file.size();
    Channels = std::uint8_t(channels);
    SampleRate = sampleRate;
    // An estimate from the size of the whole file, header included, and the maximum bitrate:
    // 4800000 bytes at 128000 bit/s give 300 seconds.
    Duration = double(FileSize) * 8.0 / double(maxBitrate);
    // Bytes per second to kbit/s, rounded down: 16000 becomes 128.
    Bitrate = std::int32_t(std::uint64_t(bytesPerSecond) * 8 / 1000);
    Title = text[0];
    Artist = text[1];
    Album = text[2];
    std::int64_t n = 0;
    // The range is checked before narrowing to 32 bits. Text that is not a plain number, such as
    // "3/12", gives track 0.
    Track =
        tagio::parseDecimal(text[3], n) && n >= INT32_MIN && n <= INT32_MAX ? std::int32_t(n) : 0;
    Year = text[4];
    Genre = text[5];
    Comment = text[6];
    return true;
}

namespace {

// One path for the whole process, created on first use. No lock guards it, so loads and saves that
// rely on it must not run at the same time.
std::filesystem::path& rememberedPath() {
    static std::filesystem::path path;
    return path;
}

// Text of an attribute for a text field: strings as they are, numbers in decimal.
bool attributeText(const AsfAttribute& a, std::string& out) {
    // Each numeric type is checked for its full width before it is read: type 3 needs four bytes,
    // type 4 eight, type 5 two. A type 3 value with the bytes 07 00 00 00 becomes "7".
    switch (a.type) {
    case 0:
        out = asfStringValue(a.value);
        return true;
    case 3:
        if (a.value.size() < 4) return false;
        out = std::to_string(le32(a.value, 0));
        return true;
    case 4:
        if (a.value.size() < 8) return false;
        out = std::to_string(le64(a.value, 0));
        return true;
    case 5:
        if (a.value.size() < 2) return false;
        out = std::to_string(le16(a.value, 0));
        return true;
    // Other types leave out untouched, so the caller's field keeps what it had.
    default:
        return false;
    }
}

struct Written {
    const char* name;
    std::string WmaTagsData::*field;
};
// Drives SaveWmaTags: each name is the spelling given to a newly added attribute, while existing
// ones are matched regardless of case. SdkVersion is read by LoadWmaTags but has no row here, so a
// save does not change it from the data.
const std::array<Written, 12> kWritten = {{{"WM/EncodedBy", &WmaTagsData::EncodedBy},
                                           {"WM/Genre", &WmaTagsData::Genre},
                                           {"Author", &WmaTagsData::Author},
                                           {"WM/Composer", &WmaTagsData::Composer},
                                           {"Title", &WmaTagsData::Title},
                                           {"WM/AlbumTitle", &WmaTagsData::AlbumTitle},
                                           {"WM/Year", &WmaTagsData::Year},
                                           {"WM/TrackNumber", &WmaTagsData::TrackNumber},
                                           {"WM/URL", &WmaTagsData::Url},
                                           {"Copyright", &WmaTagsData::Copyright},
                                           {"Description", &WmaTagsData::Description},
                                           {"WM/Lyrics", &WmaTagsData::Lyrics}}};

// Compares exact spelling, which works because it is called with the names from kWritten; the two
// must stay in step.
bool isContentDescriptionName(std::string_view name) {
    return name == "Title" || name == "Author" || name == "Copyright" || name == "Description";
}

} // namespace

bool LoadWmaTags(const std::filesystem::path& path, WmaTagsData& data) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    // Remembered before the file is parsed, so a failed parse still changes the target of a later
    // save without a path. A missing file changes neither this path nor data.
    rememberedPath() = path;
    data = WmaTagsData();
    tagio::ReadFile file(path);
    std::string header;
    AsfHeader asfHeader;
    if (!readHeaderObject(file, header) || !asfHeader.parse(header)) return false;

    bool haveBitrate = false, haveDuration = false, haveSize = false;
    // Attributes are taken in their stored order; when a name occurs twice, the later usable value
    // wins.
    for (const AsfAttribute& a : asfHeader.attributes) {
        const std::string name = upper(a.name);
        std::string text;
        // Maps upper-case names to fields. The flag limits a text to 255 characters; description
        // and lyrics are kept at full length.
        const struct {
            const char* name;
            std::string WmaTagsData::*field;
            bool shortText;
        } texts[] = {{"WM/ENCODEDBY", &WmaTagsData::EncodedBy, true},
                     {"WMFSDKVERSION", &WmaTagsData::SdkVersion, true},
                     {"WM/GENRE", &WmaTagsData::Genre, true},
                     {"AUTHOR", &WmaTagsData::Author, true},
                     {"TITLE", &WmaTagsData::Title, true},
                     {"WM/ALBUMTITLE", &WmaTagsData::AlbumTitle, true},
                     {"WM/COMPOSER", &WmaTagsData::Composer, true},
                     {"WM/URL", &WmaTagsData::Url, true},
                     {"WM/TRACKNUMBER", &WmaTagsData::TrackNumber, true},
                     {"WM/YEAR", &WmaTagsData::Year, true},
                     {"COPYRIGHT", &WmaTagsData::Copyright, true},
                     {"DESCRIPTION", &WmaTagsData::Description, false},
                     {"WM/LYRICS", &WmaTagsData::Lyrics, false}};
        for (const auto& t : texts) {
            if (name == t.name && attributeText(a, text))
                data.*t.field = t.shortText ? wmaShortText(text) : text;
        }
        if (name == "BITRATE" && a.type == 3 && a.value.size() >= 4) {
            data.Bitrate = std::int32_t(le32(a.value, 0));
            haveBitrate = true;
        } else if (name == "DURATION" && a.type == 4 && a.value.size() >= 8) {
            const auto d = std::int64_t(le64(a.value, 0));
            // Durations are stored in units of 100 ns, 10000 to a millisecond: 1800000000 becomes
            // 180000 ms.
            data.DurationMs = (d < 0 ? -(d + 1) + 1 : d) / 10000;
            haveDuration = true;
        } else if (name == "FILESIZE" && a.type == 4 && a.value.size() >= 8) {
            data.FileSize = std::int64_t(le64(a.value, 0));
            haveSize = true;
        } else if (name == "ISVBR" && a.type == 2 && !a.value.empty()) {
            bool set = false;
            // The flag may be stored in more than one byte, so a non-zero byte anywhere in it
            // counts as set.
            for (char c : a.value)
                set = set || c != 0;
            data.IsVbr = set;
        }
    }
    // What the header itself tells, for attributes the file does not store.
    if (!haveBitrate)
        data.Bitrate = std::int32_t(asfHeader.totalStreamBitrate ? asfHeader.totalStreamBitrate
                                                                 : asfHeader.maxBitrate);
    // The play duration in the header includes the preroll, which is given in milliseconds and
    // converted first. With 1830000000 units and a preroll of 3000 ms, 180000 ms remain. A preroll
    // as long as the play time or longer gives 0 instead of wrapping.
    if (!haveDuration) {
        const std::uint64_t preroll = asfHeader.prerollMs * 10000;
        const std::uint64_t play = asfHeader.playDuration100ns;
        data.DurationMs = std::int64_t((play > preroll ? play - preroll : 0) / 10000);
    }
    if (!haveSize) data.FileSize = std::int64_t(file.size());
    return true;
}

// Before the first LoadWmaTags call the remembered path is empty, and the save returns false.
bool SaveWmaTags(const WmaTagsData& data) {
    return SaveWmaTags(rememberedPath(), data);
}

// Parses the header afresh from the file and changes only the attributes named in kWritten; the
// others go to build as they were read. Until the writer is opened nothing is written, so the
// earlier failures leave the file as it was.
bool SaveWmaTags(const std::filesystem::path& path, const WmaTagsData& data) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return false;
    tagio::ReadFile file(path);
    std::string header;
    AsfHeader asfHeader;
    if (!readHeaderObject(file, header) || !asfHeader.parse(header)) return false;
    auto& attrs = asfHeader.attributes;
    using Place = AsfAttribute::Place;
    for (const Written& w : kWritten) {
        const std::string& text = data.*w.field;
        const std::string wanted = upper(w.name);
        auto same = [&](const AsfAttribute& a) { return upper(a.name) == wanted; };
        auto it = std::find_if(attrs.begin(), attrs.end(), same);
        // An empty field deletes every attribute of that name, wherever it is stored.
        if (text.empty()) {
            attrs.erase(std::remove_if(attrs.begin(), attrs.end(), same), attrs.end());
            continue;
        }
        const std::string value = asfMakeString(text);
        // Title, author, copyright and description are read by other
        // programs from the Content Description object: they always go there,
        // also when the file held them only as extended attributes (as ffmpeg
        // writes a comment).
        const bool inContentDescription = isContentDescriptionName(w.name);
        const bool hasCdCopy = std::any_of(attrs.begin(), attrs.end(), [&](const AsfAttribute& a) {
            return a.place == Place::ContentDescription && same(a);
        });
        // A file that holds "Description" only as an extended attribute gets a second copy in the
        // Content Description. The new attribute has no value yet; the loop below fills it along
        // with the old one. push_back may invalidate it, so the iterator must not be used after
        // this block.
        if (it == attrs.end() || (inContentDescription && !hasCdCopy)) {
            AsfAttribute a;
            a.name = w.name;
            a.place = inContentDescription ? Place::ContentDescription : Place::Extended;
            attrs.push_back(std::move(a));
        }
        // Some writers store an attribute twice (the Content Description's
        // title and an extended "title"): every copy gets the new value.
        for (AsfAttribute& a : attrs) {
            if (!same(a)) continue;
            // The type is set along with the value, since the attribute may have been a number
            // before, such as a track number of type 3.
            a.type = 0;
            a.value = value;
            // The Extended Content Description holds values of up to 65535
            // bytes; longer ones (lyrics) go into the Metadata Library.
            if ((a.place == Place::Extended || a.place == Place::Metadata) && value.size() > 0xFFFF)
                a.place = Place::MetadataLibrary;
        }
    }
    // Bytes that follow the old header. This cannot wrap, because readHeaderObject refuses a
    // header larger than the file.
    const std::uint64_t rest = file.size() - header.size();
    const std::string newHeader = asfHeader.build(rest);
    if (newHeader.empty()) return false;
    if (!tagio::mayWrite(path)) return false;
    AtomicFileWriter writer(path);
    // The copy starts at the old header's size, since that is where the remaining data lies in the
    // source, however long the new header is. The chain stops at the first failure, so commit is
    // reached only with a complete replacement.
    return writer.open() && writer.write(newHeader) &&
           tagio::copyRange(file, header.size(), UINT64_MAX, writer) && writer.commit();
}

// Hours appear only from 3600000 ms on, and the leading number is not padded: 3725042 gives
// "1:02:05.042" or "1:02:05", and 125000 without milliseconds gives "2:05". Left-out milliseconds
// are cut off, not rounded, so 59999 shows as "0:59".
std::string FormatDurationMs(std::int64_t m, bool withMilliseconds) {
    char buf[64];
    if (withMilliseconds) {
        if (m < 3600000)
            std::snprintf(buf, sizeof buf, "%" PRId64 ":%2.2" PRId64 ".%3.3" PRId64, m / 60000,
                          (m % 60000) / 1000, m % 1000);
        else
            std::snprintf(buf, sizeof buf, "%" PRId64 ":%2.2" PRId64 ":%2.2" PRId64 ".%3.3" PRId64,
                          m / 3600000, (m % 3600000) / 60000, (m % 60000) / 1000, m % 1000);
    } else {
        if (m < 3600000)
            std::snprintf(buf, sizeof buf, "%" PRId64 ":%2.2" PRId64, m / 60000,
                          (m % 60000) / 1000);
        else
            std::snprintf(buf, sizeof buf, "%" PRId64 ":%2.2" PRId64 ":%2.2" PRId64, m / 3600000,
                          (m % 3600000) / 60000, (m % 60000) / 1000);
    }
    return buf;
}

} // namespace velmora
