/*
 * Reads the tags and stream figures of an Ogg Vorbis file and rewrites its comment packet. One
 * scan walks the pages from the file's start, gathers the header packets and judges whether their
 * layout can be replaced; both loading and saving begin with it. Saving copies the file up to the
 * second page, lays out new pages for the comment and setup packets, then copies the rest,
 * renumbering later pages if the header page count changed. Saving takes fields from the object
 * but everything else from the file on disk, so Load must run first if existing tags are to be
 * kept.
 */
#include "tags/OggVorbisFile.h"

#include "common/AtomicFile.h"
#include "tags/Id3v2Tag.h"
#include "tags/TagFileIo.h"

#include <array>
#include <cctype>
#include <cmath>

namespace velmora {
namespace {

using tagio::le32;
using tagio::u8;

// The order is shared by index with known in Load and values in buildCommentPacket, so all three
// must change together. The last two names are fallbacks that Load uses when ARTIST or COMMENT is
// empty.
constexpr std::array<const char*, 9> kNames = {"TITLE",       "ARTIST",    "ALBUM",
                                               "TRACKNUMBER", "DATE",      "GENRE",
                                               "COMMENT",     "PERFORMER", "DESCRIPTION"};

// Table for a CRC that takes the high bit first, without bit reversal. It is built once, on first
// use.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
            t[i] = r;
        }
        return t;
    }();
    return table;
}

// A page's header and position, without its body. The accessors read fixed header offsets, so they
// may be used only after readPage has succeeded.
struct Page {
    std::uint64_t pos = 0;
    std::string header; // 27 bytes and the lacing values
    std::uint64_t bodySize = 0;

    std::uint8_t flags() const { return u8(header, 5); }
    std::uint32_t serial() const { return le32(header, 14); }
    std::uint32_t sequence() const { return le32(header, 18); }
    std::int64_t granule() const { return std::int64_t(tagio::le64(header, 6)); }
    std::size_t segments() const { return u8(header, 26); }
    std::uint8_t lacing(std::size_t i) const { return u8(header, 27 + i); }
    std::uint64_t total() const { return header.size() + bodySize; }
};

// Reads the header in two steps, because byte 26 gives the number of lacing values that follow.
// The body size is their sum, at most 255 * 255 = 65025. The body itself is not checked against
// the file's end, so callers must do that.
bool readPage(const tagio::ReadFile& file, std::uint64_t pos, Page& page) {
    page.pos = pos;
    if (!file.readExact(pos, 27, page.header) || page.header.compare(0, 4, "OggS") != 0)
        return false;
    std::string lacing;
    const std::size_t n = u8(page.header, 26);
    if (!file.readExact(pos + 27, n, lacing)) return false;
    page.header += lacing;
    page.bodySize = 0;
    for (std::size_t i = 0; i < n; ++i)
        page.bodySize += u8(lacing, i);
    return true;
}

// The checksum covers the whole page with its own field as zero, so the field is cleared first.
// Call this after the last change to a page.
void setPageCrc(std::string& page) {
    tagio::setLe32(page, 22, 0);
    tagio::setLe32(page, 22, oggCrc(page));
}

// Splits the packets into pages of at most 255 lacing values, the first page
// numbered firstSequence; the last page ends with the last packet.
std::vector<std::string> paginate(const std::vector<std::string>& packets, std::uint8_t version,
                                  std::uint32_t serial, std::uint32_t firstSequence,
                                  bool eosOnLast) {
    struct Segment {
        std::size_t packet, offset, length;
        bool last;
    };
    // Cut the packets into lacing segments. A value below 255 ends a packet, so 600 bytes give
    // 255, 255, 90, while 510 bytes give 255, 255, 0. The closing zero segment is needed, or the
    // next packet would be joined on.
    std::vector<Segment> segments;
    for (std::size_t p = 0; p < packets.size(); ++p) {
        const std::size_t len = packets[p].size();
        std::size_t off = 0;
        while (len - off >= 255) {
            segments.push_back({p, off, 255, false});
            off += 255;
        }
        segments.push_back({p, off, len - off, true});
    }
    std::vector<std::string> pages;
    std::size_t i = 0;
    bool continued = false;
    while (i < segments.size()) {
        const std::size_t count = std::min<std::size_t>(255, segments.size() - i);
        std::string page = "OggS";
        page += char(version);
        page += char(continued ? 0x01 : 0x00);
        bool packetEnds = false;
        for (std::size_t k = 0; k < count; ++k)
            packetEnds = packetEnds || segments[i + k].last;
        // A page on which no packet ends carries granule position -1 (all bits set); header pages
        // that end a packet carry 0.
        tagio::putLe64(page, packetEnds ? 0 : ~std::uint64_t(0));
        tagio::putLe32(page, serial);
        tagio::putLe32(page, firstSequence + std::uint32_t(pages.size()));
        tagio::putLe32(page, 0);
        page += char(count);
        for (std::size_t k = 0; k < count; ++k)
            page += char(segments[i + k].length);
        for (std::size_t k = 0; k < count; ++k) {
            const Segment& s = segments[i + k];
            page.append(packets[s.packet], s.offset, s.length);
        }
        // If the page stopped in the middle of a packet, the next one must carry the continuation
        // flag 0x01.
        continued = !segments[i + count - 1].last;
        i += count;
        // The index has already moved on, so this is true only for the final page. The flag must
        // be set before the checksum is taken.
        if (i == segments.size() && eosOnLast) page[5] = char(page[5] | 0x04);
        setPageCrc(page);
        pages.push_back(std::move(page));
    }
    return pages;
}

// Field names are matched without regard to case. The cast is needed because toupper is undefined
// for negative char values.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string trimmed(std::string_view s) {
    return std::string(tagio::trimBoth(s));
}

// The stream's last granule position: the last page of the stream's serial
// near the end of the file that ends a packet.
std::int64_t lastGranule(const tagio::ReadFile& file, std::uint32_t serial) {
    // A page is at most 27 + 255 + 65025 = 65307 bytes, so this window can hold a full-size last
    // page.
    constexpr std::uint64_t kTail = 65536 + 282;
    const std::uint64_t start = file.size() > kTail ? file.size() - kTail : 0;
    std::string tail;
    if (!file.readAt(start, std::size_t(file.size() - start), tail)) return 0;
    // Search backwards, starting where a 27-byte header still fits: with 100 bytes the first
    // offset tried is 73. Below 27 bytes the loop does not run and the result is 0.
    for (std::size_t at = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; at-- > 0;) {
        if (tail.compare(at, 4, "OggS") != 0 || tail[at + 4] != '\0') continue;
        if (le32(tail, at + 14) != serial) continue;
        const std::int64_t g = std::int64_t(tagio::le64(tail, at + 6));
        if (g != -1) return g;
    }
    return 0;
}

} // namespace

// Passing an earlier result as crc continues the checksum over further data.
std::uint32_t oggCrc(std::string_view data, std::uint32_t crc) {
    const auto& t = crcTable();
    for (const char c : data)
        crc = (crc << 8) ^ t[((crc >> 24) ^ static_cast<unsigned char>(c)) & 0xFF];
    return crc;
}

// False means the packet is not a comment header. Cut-off data still gives true, with whatever was
// read before the break.
bool parseVorbisComments(std::string_view p, VorbisComments& out) {
    out = VorbisComments();
    if (p.size() < 11 || p.substr(0, 7) != "\x03vorbis") return false;
    std::size_t pos = 7;
    const std::uint32_t vendorLen = le32(p, pos);
    pos += 4;
    // Lengths are compared with the bytes left rather than added to pos, so a huge value cannot
    // overflow the sum.
    if (vendorLen > p.size() - pos) return true;
    out.vendor = std::string(p.substr(pos, vendorLen));
    pos += vendorLen;
    if (p.size() - pos < 4) return true;
    const std::uint32_t count = le32(p, pos);
    pos += 4;
    // The count comes from the file and may be far too large; requiring 4 bytes for each entry
    // ends the loop when the data runs out.
    for (std::uint32_t i = 0; i < count && p.size() - pos >= 4; ++i) {
        const std::uint32_t len = le32(p, pos);
        pos += 4;
        if (len > p.size() - pos) break;
        out.entries.emplace_back(p.substr(pos, len));
        pos += len;
    }
    return true;
}

// False means that no Vorbis stream starts right after the ID3v2 tag, or that reading failed.
// Damaged or unusual later headers still give true but leave rewritable false, so such a file can
// be loaded but not saved.
bool scanOgg(const std::filesystem::path& path, OggFileInfo& info) {
    info = OggFileInfo();
    tagio::ReadFile file(path);
    if (!file.isOpen()) return false;
    info.fileSize = file.size();
    std::string head;
    if (!file.readAt(0, 10, head)) return false;
    info.id3v2Size = id3v2TagSize(head, file.size());

    Page first;
    if (!readPage(file, std::uint64_t(info.id3v2Size), first)) return false;
    if (!file.readAt(first.pos + first.header.size(), 30, info.identification)) return false;
    // Padding a short read to 30 bytes lets Load use fixed offsets without further checks.
    info.identification.resize(30, '\0');
    if (info.identification.compare(0, 7, "\x01vorbis") != 0) return false;
    info.streamVersion = u8(first.header, 4);
    info.serial = first.serial();
    info.secondPagePos = first.pos + first.total();
    // The identification packet must be the first page's only packet.
    bool clean = first.segments() > 0 && first.lacing(first.segments() - 1) < 255;
    // With all lacing values before the last at 255 and the last below it, exactly one packet ends
    // on the page.
    for (std::size_t i = 0; i + 1 < first.segments(); ++i)
        clean = clean && first.lacing(i) == 255;

    // Gather the comment and setup packets from the following pages.
    std::string packet;
    int done = 0;
    std::uint64_t pos = info.secondPagePos;
    Page page;
    while (done < 2 && pos < file.size() && readPage(file, pos, page)) {
        if (page.serial() != info.serial) {
            clean = false; // another stream between the headers: left alone
            pos += page.total();
            continue;
        }
        // Taken at the stream's first page after the identification page. Its number becomes the
        // first sequence number of the rewritten pages. A continuation flag here would mean the
        // identification packet runs on.
        if (info.headerPages == 0) {
            info.secondPageSeq = page.sequence();
            if (page.flags() & 0x01) clean = false;
        }
        std::string body;
        if (!file.readAt(pos + page.header.size(), std::size_t(page.bodySize), body)) break;
        std::size_t off = 0;
        for (std::size_t i = 0; i < page.segments(); ++i) {
            const std::size_t len = page.lacing(i);
            if (done >= 2) {
                clean = false; // data after the setup packet on its page
                break;
            }
            if (len > body.size() - off) {
                clean = false; // the page is cut short
                break;
            }
            // The packet buffer lives outside the page loop, so a packet spread over several pages
            // is joined here.
            packet.append(body, off, len);
            off += len;
            if (len < 255) {
                (done == 0 ? info.comment : info.setup) = std::move(packet);
                packet.clear();
                ++done;
            }
        }
        if (body.size() < page.bodySize) break;
        ++info.headerPages;
        pos += page.total();
        // Audio must start on a fresh page, because Save resumes copying at this position.
        if (done >= 2) {
            info.headerEndPos = pos;
            info.lastHeaderPageEos = page.flags() & 0x04;
        }
    }
    // A packet of the wrong type is dropped, so Load finds no tags in it.
    if (info.comment.compare(0, 7, "\x03vorbis") != 0) {
        info.comment.clear();
        clean = false;
    }
    if (info.setup.compare(0, 7, "\x05vorbis") != 0) clean = false;
    info.rewritable = clean && done == 2;
    info.samples = lastGranule(file, info.serial);
    return true;
}

bool OggVorbisFile::Load(const std::filesystem::path& path) {
    Reset();
    OggFileInfo info;
    if (!scanOgg(path, info)) return false;
    const std::string& id = info.identification;
    FileSize = std::int64_t(info.fileSize);
    Channels = u8(id, 11);
    SampleRate = le32(id, 12);
    // The value is signed, and zero or less counts as not given. 128000 becomes 128.
    const auto nominal = std::int32_t(le32(id, 20));
    NominalBitrate = nominal > 0 ? std::uint16_t(std::lround(nominal / 1000.0)) : 0;
    Samples = info.samples;
    ID3v2Size = info.id3v2Size;
    StreamVersion = info.streamVersion;
    Serial = std::int32_t(info.serial);

    VorbisComments vc;
    parseVorbisComments(info.comment, vc);
    Vendor = vc.vendor;
    std::array<std::string, kNames.size()> known;
    for (const std::string& entry : vc.entries) {
        const std::string_view e = tagio::trimBoth(entry);
        const std::size_t eq = e.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string name = upper(e.substr(0, eq));
        const std::string value = trimmed(e.substr(eq + 1));
        bool isKnown = false;
        // When a name is repeated, the last value wins.
        for (std::size_t k = 0; k < kNames.size(); ++k)
            if (name == kNames[k]) known[k] = value, isKnown = true;
        if (!isKnown) {
            if (!ExtraFields.empty()) ExtraFields += '\0';
            ExtraFields += name + "=" + value;
            extraEntries_.push_back(name + "=" + value);
        }
    }
    Title = known[0];
    Artist = known[1].empty() ? known[7] : known[1];
    Album = known[2];
    std::int64_t n = 0;
    // Keeps only the part before a slash: "3/12" gives "3". Without a slash, find returns npos and
    // the whole text is taken.
    const std::string_view track = std::string_view(known[3]).substr(0, known[3].find('/'));
    Track = tagio::parseDecimal(track, n) ? std::uint16_t(n) : 0;
    Date = known[4];
    Genre = known[5];
    Comment = known[6].empty() ? known[8] : known[6];
    // This copy lets a save tell whether ExtraFields was changed after loading.
    extraFieldsLoaded_ = ExtraFields;
    return true;
}

std::string OggVorbisFile::buildCommentPacket(std::string_view vendor) const {
    const std::array<std::string, kNames.size()> values = {
        trimmed(Title),   trimmed(Artist),
        trimmed(Album),   Track != 0 ? std::to_string(Track) : std::string(),
        trimmed(Date),    trimmed(Genre),
        trimmed(Comment), std::string(),
        std::string()};
    std::vector<std::string> entries;
    for (std::size_t k = 0; k < kNames.size(); ++k)
        if (!values[k].empty()) entries.push_back(std::string(kNames[k]) + "=" + values[k]);
    std::size_t start = 0;
    // Unchanged extras are written from the stored list, since a value may itself contain a zero
    // byte and would be split by the loop below. Setting start to npos skips that loop.
    if (ExtraFields == extraFieldsLoaded_ && !ExtraFields.empty()) {
        entries.insert(entries.end(), extraEntries_.begin(), extraEntries_.end());
        start = std::string::npos;
    }
    // Split at zero bytes and drop pieces without an equals sign. For "A=1", zero, "B=2" (7 bytes)
    // start goes 0, 4, 8 and the loop ends.
    while (start <= ExtraFields.size() && !ExtraFields.empty()) {
        std::size_t end = ExtraFields.find('\0', start);
        if (end == std::string::npos) end = ExtraFields.size();
        const std::string piece = ExtraFields.substr(start, end - start);
        if (piece.find('=') != std::string::npos) entries.push_back(piece);
        start = end + 1;
    }
    std::string p = "\x03vorbis";
    tagio::putLe32(p, std::uint32_t(vendor.size()));
    p += vendor;
    tagio::putLe32(p, std::uint32_t(entries.size()));
    for (const std::string& e : entries) {
        tagio::putLe32(p, std::uint32_t(e.size()));
        p += e;
    }
    p += '\x01'; // framing bit
    return p;
}

// Keeps the vendor text of the file itself, not the Vendor field.
bool OggVorbisFile::Save(const std::filesystem::path& path) const {
    OggFileInfo info;
    if (!scanOgg(path, info) || !info.rewritable) return false;
    VorbisComments old;
    parseVorbisComments(info.comment, old);
    const std::vector<std::string> pages =
        paginate({buildCommentPacket(old.vendor), info.setup}, info.streamVersion, info.serial,
                 info.secondPageSeq, info.lastHeaderPageEos);
    // Unsigned wrap-around is intended: 3 pages in place of 4 give 0xFFFFFFFF, and adding that to
    // sequence 10 yields 9.
    const std::uint32_t delta = std::uint32_t(pages.size()) - info.headerPages;

    tagio::ReadFile file(path);
    // The positions found by the scan hold only for the same file, so a changed size stops the
    // save.
    if (!file.isOpen() || file.size() != info.fileSize) return false;
    if (!tagio::mayWrite(path)) return false;
    AtomicFileWriter writer(path);
    if (!writer.open() || !tagio::copyRange(file, 0, info.secondPagePos, writer)) return false;
    for (const std::string& page : pages)
        if (!writer.write(page)) return false;
    std::uint64_t pos = info.headerEndPos;
    if (delta == 0) {
        if (!tagio::copyRange(file, pos, UINT64_MAX, writer)) return false;
    } else {
        // The stream's later pages move by delta in sequence; their checksums change.
        Page page;
        std::string whole;
        while (pos < file.size()) {
            // Anything that is not a complete page, such as a cut-off end, is copied unchanged
            // together with all that follows.
            if (!readPage(file, pos, page) || pos + page.total() > file.size()) {
                if (!tagio::copyRange(file, pos, UINT64_MAX, writer)) return false;
                break;
            }
            if (!file.readExact(pos, std::size_t(page.total()), whole)) return false;
            // Pages of other streams have their own numbering and are written as they were.
            if (page.serial() == info.serial) {
                tagio::setLe32(whole, 18, page.sequence() + delta);
                setPageCrc(whole);
            }
            if (!writer.write(whole)) return false;
            pos += page.total();
        }
    }
    return writer.commit();
}

// Clears this object's fields too, then saves. The result still has a comment packet, with the
// vendor text and no entries.
bool OggVorbisFile::Strip(const std::filesystem::path& path) {
    Title.clear();
    Artist.clear();
    Album.clear();
    Track = 0;
    Date.clear();
    Genre.clear();
    Comment.clear();
    ExtraFields.clear();
    return Save(path);
}

// The sample count is preferred: 441000 samples at 44100 Hz give 10 seconds. The nominal bitrate
// is used only when no count was found.
double OggVorbisFile::Duration() const {
    if (Samples > 0) return SampleRate == 0 ? 0.0 : double(Samples) / double(SampleRate);
    if (NominalBitrate > 0 && Channels > 0)
        return double(FileSize - ID3v2Size) / NominalBitrate / Channels / 125.0 * 2.0;
    return 0.0;
}

// Average over the file without its ID3v2 tag, in kbit/s: 160000 bytes in 10 seconds give 128.
// Large results are capped before the conversion to 16 bits.
std::uint16_t OggVorbisFile::Bitrate() const {
    const double d = Duration();
    if (d <= 0) return 0;
    const double kbps = double(FileSize - ID3v2Size) / d / 125.0;
    return kbps >= 65535.0 ? 65535 : std::uint16_t(std::lround(kbps));
}

bool OggVorbisFile::IsValid() const {
    return Channels >= 1 && Channels <= 6 && SampleRate > 0 && Duration() > 0.1 && Bitrate() > 0;
}

} // namespace velmora
