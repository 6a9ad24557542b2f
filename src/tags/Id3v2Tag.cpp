#include "tags/Id3v2Tag.h"

#include "common/AtomicFile.h"
#include "common/TextEncoding.h"
#include "tags/TagFileIo.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace velmora {
namespace {

using tagio::u8;

// Tags are read into memory whole; a larger one (the format allows 256 MiB)
// is not interpreted.
constexpr std::int64_t kMaxTagBytes = std::int64_t(64) << 20;

struct SlotIds {
    const char* v3;
    const char* v2;
};

constexpr std::array<SlotIds, 16> kSlots = {{{"TIT2", "TT2"},
                                             {"TPE1", "TP1"},
                                             {"TALB", "TAL"},
                                             {"TRCK", "TRK"},
                                             {"TYER", "TYE"},
                                             {"TCON", "TCO"},
                                             {"COMM", "COM"},
                                             {"TCOM", "TCM"},
                                             {"TENC", "TEN"},
                                             {"TCOP", "TCR"},
                                             {"TLAN", "TLA"},
                                             {"WXXX", "WXX"},
                                             {"TDRC", "TOR"},
                                             {"TOPE", "TOA"},
                                             {"TIT1", "TT1"},
                                             {"TOAL", "TOT"}}};

// Version 2.2 frame IDs and their 2.3 names. Frames missing here (CRM, LNK,
// and anything unknown) cannot be carried into a 2.3 tag.
constexpr std::pair<const char*, const char*> kV22Ids[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
    {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"},
    {"PIC", "APIC"}, {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"},
    {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"},
    {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"},
    {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"},
    {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"},
    {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"},
    {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"},
    {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"},
    {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"},
    {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"},
    {"WXX", "WXXX"}};

// Version 2.4 frames that have no 2.3 form (TDRC and TDOR are converted).
constexpr const char* kV24Only[] = {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN", "TDRL",
                                    "TDTG", "TIPL", "TMCL", "TMOO", "TPRO", "TSST"};

std::string removeUnsync(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        if (u8(in, i) == 0xFF && i + 1 < in.size() && in[i + 1] == '\0') ++i;
    }
    return out;
}

std::uint32_t syncsafe(std::string_view b, std::size_t i) {
    return (std::uint32_t(u8(b, i) & 0x7F) << 21) | (std::uint32_t(u8(b, i + 1) & 0x7F) << 14) |
           (std::uint32_t(u8(b, i + 2) & 0x7F) << 7) | std::uint32_t(u8(b, i + 3) & 0x7F);
}

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool isFrameIdChar(char c) {
    return isUpper(c) || (c >= '0' && c <= '9');
}

// Walks the 10-byte frame headers of a version 2.4 tag body from pos, reading
// each size either as syncsafe or as a plain 32-bit number. The walk stays
// valid when every header has a well-formed ID and size, every frame ends
// inside the body, and what follows the last frame is nothing but padding.
bool v24WalkStaysValid(std::string_view body, std::size_t pos, bool plainSizes) {
    while (pos + 10 <= body.size()) {
        const std::string_view h = body.substr(pos, 10);
        if (h[0] == '\0') // padding: zero bytes up to the end
            return std::all_of(body.begin() + std::ptrdiff_t(pos), body.end(),
                               [](char c) { return c == '\0'; });
        if (!std::all_of(h.begin(), h.begin() + 4, isFrameIdChar)) return false;
        std::uint64_t size;
        if (plainSizes) {
            size = tagio::be32(h, 4);
        } else {
            if ((u8(h, 4) | u8(h, 5) | u8(h, 6) | u8(h, 7)) & 0x80) return false;
            size = syncsafe(h, 4);
        }
        if (size > body.size() - pos - 10) return false;
        pos += 10 + std::size_t(size);
    }
    return std::all_of(body.begin() + std::ptrdiff_t(pos), body.end(),
                       [](char c) { return c == '\0'; });
}

// Finds the end of a terminated string from pos: returns the terminator's
// position (npos when none). UTF-16 encodings look for an aligned 00 00.
std::size_t findTerminator(std::string_view c, std::size_t pos, std::uint8_t enc) {
    if (enc == 1 || enc == 2) {
        for (std::size_t i = pos; i + 1 < c.size(); i += 2)
            if (c[i] == '\0' && c[i + 1] == '\0') return i;
        return std::string_view::npos;
    }
    const std::size_t z = c.find('\0', pos);
    return z;
}

std::size_t terminatorSize(std::uint8_t enc) {
    return (enc == 1 || enc == 2) ? 2 : 1;
}

// UTF-16 text up to its first zero unit; a leading byte-order mark decides the
// order, without one the order given is used.
std::string decodeUtf16(std::string_view b, Utf16Order order) {
    if (b.size() >= 2) {
        if (u8(b, 0) == 0xFF && u8(b, 1) == 0xFE) {
            order = Utf16Order::LittleEndian;
            b.remove_prefix(2);
        } else if (u8(b, 0) == 0xFE && u8(b, 1) == 0xFF) {
            order = Utf16Order::BigEndian;
            b.remove_prefix(2);
        }
    }
    std::size_t end = 0;
    while (end + 1 < b.size() && !(b[end] == '\0' && b[end + 1] == '\0'))
        end += 2;
    return utf16ToUtf8(b.substr(0, end), order);
}

// Bytes of the given encoding (no encoding byte) to UTF-8, trimmed.
std::string decodeAs(std::uint8_t enc, std::string_view bytes) {
    std::string out;
    switch (enc) {
    case 1:
        out = decodeUtf16(bytes, Utf16Order::LittleEndian);
        break;
    case 2:
        out = decodeUtf16(bytes, Utf16Order::BigEndian);
        break;
    case 3:
        out = utf8OrWindows1252(tagio::trimBoth(bytes));
        break;
    default:
        out = windows1252ToUtf8(tagio::trimBoth(bytes));
        break;
    }
    return std::string(tagio::trimBoth(out));
}

// COMM (with a language) and WXXX: the text after the description.
std::string decodeAfterDescription(std::string_view c, bool withLanguage, bool latinValue) {
    if (c.empty()) return {};
    const std::uint8_t enc = u8(c, 0);
    const std::size_t start = withLanguage ? 4 : 1;
    if (c.size() <= start) return {};
    const std::size_t term = findTerminator(c, start, enc);
    if (term == std::string_view::npos) return {};
    const std::string_view value = c.substr(term + terminatorSize(enc));
    return latinValue ? decodeAs(0, value) : decodeAs(enc, value);
}

std::string trimmedCopy(std::string_view v) {
    return std::string(tagio::trimBoth(v));
}

// Text for writing: encoding 0 with Windows-1252 bytes when the code page can
// hold the text, else encoding 1 (UTF-16 with byte-order mark).
std::uint8_t encodingFor(std::string_view utf8) {
    return fitsWindows1252(utf8) ? 0 : 1;
}
std::string encodeText(std::uint8_t enc, std::string_view utf8) {
    if (enc == 0) return utf8ToWindows1252(utf8);
    return std::string("\xFF\xFE", 2) + utf8ToUtf16(utf8, Utf16Order::LittleEndian);
}
std::string terminator(std::uint8_t enc) {
    return enc == 0 ? std::string(1, '\0') : std::string(2, '\0');
}

// Re-encodes a text part of a 2.4 frame that uses encoding 2 or 3 as UTF-16
// with a byte-order mark (zero separators inside are kept as zero units).
std::string reencode(std::uint8_t enc, std::string_view part) {
    std::string utf8;
    if (enc == 2) {
        if (part.size() >= 2 && u8(part, 0) == 0xFE && u8(part, 1) == 0xFF) part.remove_prefix(2);
        utf8 = utf16ToUtf8(part, Utf16Order::BigEndian);
    } else {
        utf8 = utf8OrWindows1252(part);
    }
    return std::string("\xFF\xFE", 2) + utf8ToUtf16(utf8, Utf16Order::LittleEndian);
}

// Converts the content of a frame whose encoding byte is 2 or 3 (version 2.4
// only) to encoding 1. False when the frame's layout is not one we know.
bool convertEncoding(const std::string& id, std::string& c) {
    if (c.empty()) return true;
    const std::uint8_t enc = u8(c, 0);
    if (enc != 2 && enc != 3) return true;
    std::size_t prefix = 1;
    bool description = false, valueIsText = true;
    if (id == "TXXX") {
        description = true;
    } else if (id == "WXXX") {
        description = true, valueIsText = false;
    } else if (id == "COMM" || id == "USLT") {
        prefix = 4, description = true;
    } else if (id == "APIC") {
        const std::size_t mimeEnd = c.find('\0', 1);
        if (mimeEnd == std::string::npos) return false;
        prefix = mimeEnd + 2, description = true, valueIsText = false;
    } else if (id[0] != 'T') {
        return false;
    }
    if (c.size() < prefix) return false;
    std::string out = "\x01" + c.substr(1, prefix - 1);
    std::size_t pos = prefix;
    if (description) {
        const std::size_t term = findTerminator(c, pos, enc);
        if (term == std::string::npos) return false;
        out += reencode(enc, std::string_view(c).substr(pos, term - pos));
        out += std::string(2, '\0');
        pos = term + terminatorSize(enc);
    }
    if (valueIsText)
        out += reencode(enc, std::string_view(c).substr(pos));
    else
        out += c.substr(pos);
    c = std::move(out);
    return true;
}

// 2.2 PIC (3-letter image format) to 2.3 APIC (MIME type).
std::string picToApic(std::string_view c) {
    if (c.size() < 4) return {};
    std::string format(c.substr(1, 3));
    for (char& ch : format)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    std::string mime = format == "jpg" ? "image/jpeg" : "image/" + format;
    return std::string(c.substr(0, 1)) + mime + '\0' + std::string(c.substr(4));
}

Id3v2Frame makeFrame(const char* id, std::string content) {
    Id3v2Frame f;
    f.id = id;
    f.raw = content;
    f.data = std::move(content);
    return f;
}

void putSyncsafe(std::string& out, std::uint32_t v) {
    out += char((v >> 21) & 0x7F);
    out += char((v >> 14) & 0x7F);
    out += char((v >> 7) & 0x7F);
    out += char(v & 0x7F);
}

bool oneOf(const std::string& id, std::initializer_list<const char*> ids) {
    return std::any_of(ids.begin(), ids.end(), [&](const char* s) { return id == s; });
}

// The description of a COMM or WXXX frame is empty.
bool emptyDescription(const Id3v2Frame& f, bool withLanguage) {
    const std::string& c = f.data;
    const std::size_t start = withLanguage ? 4 : 1;
    if (c.size() < start) return true;
    const std::uint8_t enc = u8(c, 0);
    const std::size_t term = findTerminator(c, start, enc);
    if (term == std::string::npos) return true;
    std::string_view desc = std::string_view(c).substr(start, term - start);
    if (enc == 1 && desc.size() == 2 && (desc == "\xFF\xFE" || desc == "\xFE\xFF")) return true;
    return desc.empty();
}

// Frames laid out as in a version 2.3 tag: ID, 32-bit size, flags, content.
std::string serializeFrames(const std::vector<Id3v2Frame>& frames) {
    std::string out;
    for (const Id3v2Frame& f : frames) {
        out += f.id;
        tagio::putBe32(out, std::uint32_t(f.data.size()));
        out += char(f.flags[0]);
        out += char(f.flags[1]);
        out += f.data;
    }
    return out;
}

// A version 2.3 tag header for a body of the given size.
std::string header23(std::size_t bodySize) {
    std::string tag = "ID3";
    tag += '\x03';
    tag += '\0';
    tag += '\0';
    putSyncsafe(tag, std::uint32_t(bodySize));
    return tag;
}

} // namespace

std::int64_t id3v2TagSize(std::string_view h, std::uint64_t fileSize) {
    if (h.size() < 10 || h.substr(0, 3) != "ID3") return 0;
    std::int64_t size = (std::int64_t(u8(h, 6)) << 21) + (std::int64_t(u8(h, 7)) << 14) +
                        (std::int64_t(u8(h, 8)) << 7) + std::int64_t(u8(h, 9)) + 10;
    if (u8(h, 5) & 0x10) size += 10;
    if (std::uint64_t(size) > fileSize) return 0;
    return size;
}

std::string id3v2DecodeText(std::string_view c) {
    if (c.empty()) return {};
    return decodeAs(u8(c, 0), c.substr(1));
}

ParsedId3v2 parseId3v2(std::string_view tag, std::uint64_t fileSize) {
    ParsedId3v2 t;
    if (tag.size() < 10 || tag.substr(0, 3) != "ID3") return t;
    t.exists = true;
    t.version = u8(tag, 3);
    t.flags = u8(tag, 5);
    t.size = id3v2TagSize(tag, fileSize);
    if (t.version < 2 || t.version > 4 || t.size <= 0) return t;
    if (t.version == 2 && (t.flags & 0x40)) return t; // compressed 2.2 tag: no known scheme

    // The frames lie between the header and the end given by the size field
    // (a footer, when present, is not part of them).
    std::size_t end = std::size_t(t.size) - ((t.flags & 0x10) ? 20 : 10) + 10;
    end = std::min(end, tag.size());
    std::string body(tag.substr(10, end - 10));
    if (t.version < 4 && (t.flags & 0x80)) body = removeUnsync(body);
    std::size_t pos = 0;
    if (t.flags & 0x40) { // extended header
        if (body.size() < 4) return t;
        const std::uint64_t ext = t.version == 3 ? std::uint64_t(tagio::be32(body, 0)) + 4
                                                 : std::uint64_t(syncsafe(body, 0));
        if (ext > body.size()) return t;
        pos = std::size_t(ext);
    }
    const std::size_t headerSize = t.version == 2 ? 6 : 10;
    // Version 2.4 frame sizes are syncsafe, but some taggers wrote plain
    // numbers: those are used when only they walk the tag without a fault.
    const bool plainV24Sizes = t.version == 4 && !v24WalkStaysValid(body, pos, false) &&
                               v24WalkStaysValid(body, pos, true);
    while (pos + headerSize <= body.size()) {
        const std::string_view h = std::string_view(body).substr(pos, headerSize);
        if (!isUpper(h[0])) break;
        Id3v2Frame f;
        std::uint64_t size;
        if (t.version == 2) {
            f.id = std::string(h.substr(0, 3));
            size = (std::uint64_t(u8(h, 3)) << 16) | (std::uint64_t(u8(h, 4)) << 8) | u8(h, 5);
        } else {
            f.id = std::string(h.substr(0, 4));
            if (u8(h, 4) >= 0x80) break;
            size = t.version == 4 && !plainV24Sizes ? syncsafe(h, 4) : tagio::be32(h, 4);
            f.flags[0] = u8(h, 8);
            f.flags[1] = u8(h, 9);
        }
        pos += headerSize;
        if (size > body.size() - pos) break;
        f.raw = body.substr(pos, std::size_t(size));
        pos += std::size_t(size);

        std::string_view d = f.raw;
        if (t.version == 3) {
            if (f.flags[1] & 0xC0) f.readable = false;                 // compressed or encrypted
            if ((f.flags[1] & 0x20) && !d.empty()) d.remove_prefix(1); // group byte
            f.data = std::string(d);
        } else if (t.version == 4) {
            if (f.flags[1] & 0x0C) f.readable = false;
            if ((f.flags[1] & 0x40) && !d.empty()) d.remove_prefix(1);
            if (f.flags[1] & 0x01) d.remove_prefix(std::min<std::size_t>(4, d.size()));
            f.data = ((f.flags[1] & 0x02) || (t.flags & 0x80)) ? removeUnsync(d) : std::string(d);
        } else {
            f.data = f.raw;
        }
        const int index = int(t.frames.size());
        if (f.readable && !f.data.empty() && u8(f.data, 0) <= 3) {
            for (std::size_t s = 0; s < kSlots.size(); ++s) {
                const char* id = t.version == 2 ? kSlots[s].v2 : kSlots[s].v3;
                if (f.id != id) continue;
                // The comment is the one without description when there is one
                // (others, such as iTunNORM, are data of other programs).
                if (s == 6 && t.slotFrame[s] >= 0 && !emptyDescription(f, true) &&
                    emptyDescription(t.frames[std::size_t(t.slotFrame[s])], true))
                    continue;
                t.slotFrame[s] = index;
            }
        }
        t.frames.push_back(std::move(f));
    }
    return t;
}

void Id3v2Tag::fromTag(const ParsedId3v2& t) {
    Reset();
    Exists = t.exists;
    Version = t.version;
    Size = std::int32_t(std::min<std::int64_t>(t.size, INT32_MAX));
    auto slot = [&](std::size_t s) -> std::string_view {
        return t.slotFrame[s] < 0 ? std::string_view() : t.frames[std::size_t(t.slotFrame[s])].data;
    };
    auto text = [&](std::size_t s) { return id3v2DecodeText(slot(s)); };
    Title = text(0);
    if (Title.empty()) Title = text(14);
    Artist = text(1);
    Album = text(2);
    if (Album.empty()) Album = text(15);
    TrackText = text(3);
    std::int64_t n = 0;
    const std::string_view beforeSlash = std::string_view(TrackText).substr(0, TrackText.find('/'));
    Track = tagio::parseDecimal(beforeSlash, n) ? std::uint16_t(n) : 0;
    Year = text(4);
    if (Year.empty()) {
        const std::string date = text(12);
        Year = std::string(cutUtf8(date, 4));
    }
    Genre = text(5);
    if (const std::size_t close = Genre.rfind(')'); close != std::string::npos)
        Genre = trimmedCopy(std::string_view(Genre).substr(close + 1));
    Comment = decodeAfterDescription(slot(6), true, false);
    Composer = text(7);
    Encoder = text(8);
    Copyright = text(9);
    Language = text(10);
    Link = decodeAfterDescription(slot(11), false, true);
    OrigArtist = text(13);
}

bool Id3v2Tag::Load(const std::filesystem::path& path) {
    Reset();
    tagio::ReadFile file(path);
    std::string header;
    if (!file.isOpen() || !file.readExact(0, 10, header)) return false;
    if (header.substr(0, 3) != "ID3") return true;
    const std::int64_t size = id3v2TagSize(header, file.size());
    std::string tag;
    if (size <= 10 || size > kMaxTagBytes || !file.readExact(0, std::size_t(size), tag))
        tag = header;
    fromTag(parseId3v2(tag, file.size()));
    return true;
}

void Id3v2Tag::setTitle(std::string_view v) {
    Title = trimmedCopy(v);
}
void Id3v2Tag::setArtist(std::string_view v) {
    Artist = trimmedCopy(v);
}
void Id3v2Tag::setAlbum(std::string_view v) {
    Album = trimmedCopy(v);
}
void Id3v2Tag::setYear(std::string_view v) {
    Year = trimmedCopy(v);
}
void Id3v2Tag::setGenre(std::string_view v) {
    Genre = trimmedCopy(v);
}
void Id3v2Tag::setComment(std::string_view v) {
    Comment = trimmedCopy(v);
}
void Id3v2Tag::setComposer(std::string_view v) {
    Composer = trimmedCopy(v);
}
void Id3v2Tag::setEncoder(std::string_view v) {
    Encoder = trimmedCopy(v);
}
void Id3v2Tag::setCopyright(std::string_view v) {
    Copyright = trimmedCopy(v);
}
void Id3v2Tag::setLanguage(std::string_view v) {
    Language = trimmedCopy(v);
}
void Id3v2Tag::setLink(std::string_view v) {
    Link = trimmedCopy(v);
}
void Id3v2Tag::setOrigArtist(std::string_view v) {
    OrigArtist = trimmedCopy(v);
}

std::vector<Id3v2Frame> Id3v2Tag::framesToWrite(const ParsedId3v2& current) const {
    std::vector<Id3v2Frame> out;
    auto text = [&](const char* id, const std::string& value) {
        if (value.empty()) return;
        const std::uint8_t enc = encodingFor(value);
        out.push_back(makeFrame(id, char(enc) + encodeText(enc, value)));
    };
    text("TIT2", Title);
    text("TPE1", Artist);
    text("TALB", Album);
    text("TRCK", Track != 0 ? std::to_string(Track) : std::string());
    text("TYER", Year);
    text("TCON", Genre);
    if (!Comment.empty()) {
        const std::uint8_t enc = encodingFor(Comment);
        out.push_back(makeFrame("COMM", char(enc) + std::string("eng") + encodeText(enc, "") +
                                            terminator(enc) + encodeText(enc, Comment)));
    }
    text("TCOM", Composer);
    text("TENC", Encoder);
    text("TCOP", Copyright);
    text("TLAN", Language);
    if (!Link.empty())
        out.push_back(makeFrame("WXXX", std::string(2, '\0') + utf8ToWindows1252(Link)));
    text("TOPE", OrigArtist);

    // Every other frame of the current tag is carried over, in its order.
    const std::size_t written = out.size();
    const bool v2 = current.version == 2, v4 = current.version == 4;
    for (std::size_t i = 0; i < current.frames.size(); ++i) {
        const Id3v2Frame& src = current.frames[i];
        Id3v2Frame f;
        if (v2) {
            const auto* hit = std::find_if(std::begin(kV22Ids), std::end(kV22Ids),
                                           [&](const auto& p) { return src.id == p.first; });
            if (hit == std::end(kV22Ids)) continue;
            f = makeFrame(hit->second, src.id == "PIC" ? picToApic(src.data) : src.data);
            if (f.data.empty()) continue;
        } else if (v4) {
            if (!src.readable) continue;
            if (std::any_of(std::begin(kV24Only), std::end(kV24Only),
                            [&](const char* id) { return src.id == id; }))
                continue;
            f = makeFrame(src.id.c_str(), src.data);
            if (src.id == "TDOR") {
                // Original release time: its year as TORY.
                f.id = "TORY";
                const std::string date = id3v2DecodeText(src.data);
                f.data = f.raw = '\0' + utf8ToWindows1252(cutUtf8(date, 4));
            } else if (src.id == "TDRC") {
                // Recording time yyyy-MM-ddTHH:mm: the year goes with Year (TYER);
                // day and month become TDAT, hour and minute TIME.
                const std::string d = id3v2DecodeText(src.data);
                if (d.size() >= 10 && d[4] == '-' && d[7] == '-')
                    out.push_back(makeFrame("TDAT", '\0' + d.substr(8, 2) + d.substr(5, 2)));
                if (d.size() >= 16 && d[10] == 'T' && d[13] == ':')
                    out.push_back(makeFrame("TIME", '\0' + d.substr(11, 2) + d.substr(14, 2)));
                continue;
            }
            if (!convertEncoding(f.id, f.data)) continue;
            f.raw = f.data;
            // Status flags move one bit up; format flags are undone above.
            f.flags[0] = std::uint8_t((src.flags[0] << 1) & 0xE0);
        } else {
            f = src;
            f.data = src.raw; // written as stored, flags and all
        }
        if (f.id.size() != 4) continue;
        // Text frames the save writes itself replace the old ones; so do
        // comments and links without description, which are what the Comment
        // and Link fields stand for. Described ones belong to other programs.
        const bool replaced = oneOf(f.id, {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "TCOM",
                                           "TENC", "TCOP", "TLAN", "TOPE"}) ||
                              (f.id == "COMM" && f.readable && emptyDescription(f, true)) ||
                              (f.id == "WXXX" && f.readable && emptyDescription(f, false));
        if (replaced) continue;
        if (f.id == "TDAT" || f.id == "TIME") {
            // A TDAT or TIME from the old tag wins over one made from TDRC.
            out.erase(std::remove_if(out.begin() + std::ptrdiff_t(written), out.end(),
                                     [&](const Id3v2Frame& g) { return g.id == f.id; }),
                      out.end());
        }
        out.push_back(std::move(f));
    }
    dropCarriedFeeders(out, written);
    return out;
}

void Id3v2Tag::dropCarriedFeeders(std::vector<Id3v2Frame>& out, std::size_t written) const {
    // A carried frame can still feed a field when the tag is read back: a
    // comment or link with a description, TIT1 or TOAL behind an empty title
    // or album, a date behind an empty year. Such a frame would bring back a
    // value the user cleared or replaced, so each one that makes a field read
    // back differently is dropped, until the tag reads back as written.
    // Frames that feed no field stay.
    for (std::size_t round = out.size(); round > 0; --round) {
        const std::string body = serializeFrames(out);
        const std::string bytes = header23(body.size()) + body;
        const ParsedId3v2 back = parseId3v2(bytes, bytes.size());
        Id3v2Tag read;
        read.fromTag(back);
        auto feeder = [&](std::size_t slot, std::size_t fallback) {
            const int first = back.slotFrame[slot];
            if (fallback == slot ||
                (first >= 0 && !id3v2DecodeText(back.frames[std::size_t(first)].data).empty()))
                return first;
            return back.slotFrame[fallback];
        };
        const struct {
            bool differs;
            std::size_t slot, fallback;
        } fields[] = {
            {read.Title != Title, 0, 14},
            {read.Artist != Artist, 1, 1},
            {read.Album != Album, 2, 15},
            {read.Track != Track, 3, 3},
            {read.Year != Year, 4, 12},
            {read.Genre != Genre, 5, 5},
            {read.Comment != Comment, 6, 6},
            {read.Composer != Composer, 7, 7},
            {read.Encoder != Encoder, 8, 8},
            {read.Copyright != Copyright, 9, 9},
            {read.Language != Language, 10, 10},
            {read.Link != Link, 11, 11},
            {read.OrigArtist != OrigArtist, 13, 13},
        };
        int drop = -1;
        for (const auto& field : fields) {
            if (!field.differs) continue;
            const int index = feeder(field.slot, field.fallback);
            if (index >= int(written)) {
                drop = index;
                break;
            }
        }
        if (drop < 0) return;
        out.erase(out.begin() + drop);
    }
}

std::string Id3v2Tag::buildTag(const ParsedId3v2& current, std::int64_t padding) const {
    std::string frames = serializeFrames(framesToWrite(current));
    if (padding > 0) frames.append(std::size_t(padding), '\0');
    return header23(frames.size()) + frames;
}

bool Id3v2Tag::Save(const std::filesystem::path& path) const {
    tagio::ReadFile file(path);
    if (!file.isOpen()) return false;
    std::string header;
    ParsedId3v2 current;
    std::int64_t oldSize = 0;
    const bool tagged = file.readExact(0, 10, header) && header.substr(0, 3) == "ID3";
    if (tagged) {
        oldSize = id3v2TagSize(header, file.size());
        std::string tag;
        // A tag we cannot read whole is not replaced: its frames would be lost.
        if (oldSize > kMaxTagBytes) return false;
        if (oldSize > 10 && !file.readExact(0, std::size_t(oldSize), tag)) return false;
        current = parseId3v2(oldSize > 10 ? std::string_view(tag) : std::string_view(header),
                             file.size());
    }
    const std::string bare = buildTag(current, 0);
    const std::int64_t newSize = std::int64_t(bare.size());
    // A tag that fits into the old one (of at most 4096 bytes) takes its size;
    // otherwise the tag is padded to 4096 bytes where it is smaller.
    std::int64_t padding;
    if (!tagged || oldSize < newSize || oldSize > 4096)
        padding = 4096 - newSize;
    else
        padding = oldSize - newSize;
    const std::string tag = padding > 0 ? buildTag(current, padding) : bare;
    if (tag.size() - 10 >= (1u << 28)) return false; // beyond what the size field holds

    if (!tagio::mayWrite(path)) return false;
    AtomicFileWriter writer(path);
    return writer.open() && writer.write(tag) &&
           tagio::copyRange(file, std::uint64_t(tagged ? oldSize : 0), UINT64_MAX, writer) &&
           writer.commit();
}

bool Id3v2Tag::Strip(const std::filesystem::path& path) const {
    tagio::ReadFile file(path);
    std::string header;
    if (!file.isOpen() || !file.readExact(0, 10, header) || header.substr(0, 3) != "ID3")
        return false;
    const std::int64_t size = id3v2TagSize(header, file.size());
    if (!tagio::mayWrite(path)) return false;
    AtomicFileWriter writer(path);
    return writer.open() && tagio::copyRange(file, std::uint64_t(size), UINT64_MAX, writer) &&
           writer.commit();
}

} // namespace velmora
