/*
 * Converts text between UTF-8, Windows-1252 and UTF-16, and cuts UTF-8 to a byte limit.
 * Conversions go one code point at a time: decodeUtf8At() reads from UTF-8 and moves the caller's
 * position on, appendUtf8() writes to it. Malformed input never stops a conversion; it becomes
 * U+FFFD, or '?' in Windows-1252. The functions share no state beyond constant tables.
 */
#include "common/TextEncoding.h"

#include <array>
#include <cstdint>

namespace velmora {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 0x80..0x9F; undefined positions hold the C1 control of the same value.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns -1 for a code point the code page lacks. U+20AC is entry 0 of kHigh and gives 0x80;
// U+0080 is not in the table and gives -1.
int encodeWindows1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return int(0x80 + i);
    return -1;
}

} // namespace

// pos must be inside the text. It moves on by at least one byte, so callers' loops end; on an
// error it moves by exactly one, so the bytes after a bad lead are tried afresh.
char32_t decodeUtf8At(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra;
    char32_t cp;
    char32_t least;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, least = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + extra >= text.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects overlong forms, such as C0 80 for 0 (below least, 0x80), values past the Unicode
    // range, and surrogates, which UTF-8 may not encode.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += extra + 1;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool isValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = decodeUtf8At(text, pos);
        // A U+FFFD really present in the text spans three bytes, whereas a decoding error moves
        // pos by one; that tells them apart.
        if (cp == kReplacement && !(pos - start == 3 && text.substr(start, 3) == "\xEF\xBF\xBD"))
            return false;
    }
    return true;
}

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const int b = encodeWindows1252(decodeUtf8At(utf8, pos));
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

// True means utf8ToWindows1252() would put in no '?' of its own.
bool fitsWindows1252(std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t cp = decodeUtf8At(utf8, pos);
        if (cp == kReplacement && utf8.substr(start, pos - start) != "\xEF\xBF\xBD") return false;
        if (encodeWindows1252(cp) < 0) return false;
    }
    return true;
}

std::string utf8OrWindows1252(std::string_view bytes) {
    // The choice is made for the whole text: a single malformed byte makes all of it read as
    // Windows-1252.
    return isValidUtf8(bytes) ? std::string(bytes) : windows1252ToUtf8(bytes);
}

std::string utf16ToUtf8(std::string_view bytes, Utf16Order order) {
    std::string out;
    out.reserve(bytes.size());
    // An odd last byte is ignored.
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return order == Utf16Order::LittleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i
                // skips the low half, which would otherwise be read again as unpaired.
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : char32_t(u));
    }
    return out;
}

std::string utf8ToUtf16(std::string_view utf8, Utf16Order order) {
    std::string out;
    // Two bytes per input byte is the most the output can need, reached by ASCII.
    out.reserve(utf8.size() * 2);
    const auto put = [&](char16_t u) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        if (order == Utf16Order::LittleEndian) {
            out += lo;
            out += hi;
        } else {
            out += hi;
            out += lo;
        }
    };
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = decodeUtf8At(utf8, pos);
        if (cp >= 0x10000) {
            // The reverse of the pairing in utf16ToUtf8(): 0x1F600 leaves 0xF600, split into 0x3D
            // and 0x200, so D83D DE00.
            put(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            put(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            put(char16_t(cp));
        }
    }
    return out;
}

std::string_view cutUtf8(std::string_view utf8, std::size_t maxBytes) {
    // Past this test maxBytes is a valid index, which byte(start) needs. The result is a view into
    // the caller's text.
    if (utf8.size() <= maxBytes) return utf8;
    const auto byte = [&utf8](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
    // Step back over the continuation bytes at the limit to the first byte of
    // the character that straddles it: at most three, as a character has at
    // most four bytes.
    std::size_t start = maxBytes;
    while (start > 0 && maxBytes - start < 3 && (byte(start) & 0xC0) == 0x80)
        --start;
    const unsigned char lead = byte(start);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Bytes that no character there spans are no UTF-8 (a name in another
    // encoding): they are cut at the limit, not stepped over.
    return utf8.substr(0, start + length > maxBytes ? start : maxBytes);
}

} // namespace velmora
