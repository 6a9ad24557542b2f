/*
 * Recolours a style sheet by turning the hue and lowering the saturation of the colours written in
 * it. shiftSheet walks the text once, copying it through and handing each colour it recognises to
 * shiftedHex or shiftedFunction. Both parse the colour, call shiftColour and write the result, or
 * the original spelling when the colour comes out the same. Whatever is not recognised is copied
 * unchanged.
 */
#include "options/skins/ColourShift.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmora::options::skins {

// Works in HSV: hue is added in degrees, and saturation is the amount taken away out of 256, so 0
// keeps it and 256 gives grey. The value is untouched. Red (255, 0, 0) with hue 120 becomes (0,
// 255, 0); with hue 0 and saturation 128 it becomes (255, 128, 128).
Rgb shiftColour(Rgb c, int hue, int saturation) {
    // The remainder of a negative number is negative in C++, so a turn is added and reduced again:
    // -90 becomes 270.
    hue = ((hue % 360) + 360) % 360;
    saturation = std::clamp(saturation, 0, 256);
    if (hue == 0 && saturation == 0) return c;
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double maxc = std::max({r, g, b}), minc = std::min({r, g, b});
    const double v = maxc;
    const double delta = maxc - minc;
    double s = maxc > 0 ? delta / maxc : 0;
    double h = 0;
    // A grey has no hue, and delta would be a zero divisor, so h stays 0.
    if (delta > 0) {
        if (maxc == r)
            h = 60 * std::fmod((g - b) / delta, 6.0);
        else if (maxc == g)
            h = 60 * ((b - r) / delta + 2);
        else
            h = 60 * ((r - g) / delta + 4);
        // Reds that lean to blue come out negative: (255, 0, 128) gives about -30, stored as 330.
        if (h < 0) h += 360;
    }
    h = std::fmod(h + hue, 360.0);
    s = s * (256 - saturation) / 256.0;
    // Back from HSV.
    const double chroma = v * s;
    // The middle channel rises and falls across the 60 degree sectors: at hue 30 it is half the
    // chroma, at 60 all of it, at 120 zero.
    const double x = chroma * (1 - std::fabs(std::fmod(h / 60, 2.0) - 1));
    // Added to all three channels at the end, which brings the largest back up to v.
    const double m = v - chroma;
    double rr = 0, gg = 0, bb = 0;
    switch (int(h / 60) % 6) {
    case 0:
        rr = chroma, gg = x;
        break;
    case 1:
        rr = x, gg = chroma;
        break;
    case 2:
        gg = chroma, bb = x;
        break;
    case 3:
        gg = x, bb = chroma;
        break;
    case 4:
        rr = x, bb = chroma;
        break;
    default:
        rr = chroma, bb = x;
        break;
    }
    // The clamp comes before the scaling so that a tiny rounding excess cannot wrap round in the
    // byte.
    auto byte = [](double f) { return std::uint8_t(std::lround(std::clamp(f, 0.0, 1.0) * 255)); };
    return {byte(rr + m), byte(gg + m), byte(bb + m)};
}

std::string hexOf(Rgb c) {
    // Room for '#', six digits and the closing zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(c.r), unsigned(c.g), unsigned(c.b));
    return text;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// The text of one colour after the shift; the original text when the colour
// does not change, so an unshifted sheet keeps its spelling.
std::string shiftedHex(std::string_view digits, int hue, int saturation) {
    auto pair = [&](std::size_t at) {
        return std::uint8_t(hexDigit(digits[at]) * 16 + hexDigit(digits[at + 1]));
    };
    Rgb c;
    std::string alpha;
    if (digits.size() == 3) {
        // Times 17 doubles a digit: 'a' is 10, and 170 is 0xaa.
        c = {std::uint8_t(hexDigit(digits[0]) * 17), std::uint8_t(hexDigit(digits[1]) * 17),
             std::uint8_t(hexDigit(digits[2]) * 17)};
    } else if (digits.size() == 6) {
        c = {pair(0), pair(2), pair(4)};
    } else {
        // With eight digits the first two are the alpha, which is carried over as text. "80ff0000"
        // turned by 120 gives "#8000ff00".
        alpha = std::string(digits.substr(0, 2));
        c = {pair(2), pair(4), pair(6)};
    }
    const Rgb out = shiftColour(c, hue, saturation);
    std::string text(1, '#');
    if (out == c) {
        text.append(digits);
    } else {
        text.append(alpha);
        // Starts at 1 to skip the '#' of hexOf, as text already has one. A three-digit colour that
        // changes is written with six digits.
        text.append(hexOf(out), 1, std::string::npos);
    }
    return text;
}

// rgb(...) or rgba(...) at `at` (the "rgb" letters); its length in `used`.
bool shiftedFunction(std::string_view s, std::size_t at, int hue, int saturation, std::string& out,
                     std::size_t& used) {
    const bool rgba = s.substr(at, 5) == "rgba(";
    if (!rgba && s.substr(at, 4) != "rgb(") return false;
    const std::size_t open = at + (rgba ? 4 : 3);
    const std::size_t close = s.find(')', open);
    if (close == std::string_view::npos) return false;
    // A copy of its own, because strtol needs a text that ends in a zero and the view has none.
    const std::string inner(s.substr(open + 1, close - open - 1));
    int values[3];
    const char* p = inner.c_str();
    for (int& v : values) {
        while (*p == ' ' || *p == ',')
            ++p;
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        // Refused before anything is added to out, so the caller can go on copying the text from
        // the same place.
        if (end == p || *end == '%' || *end == '.') return false; // only plain bytes
        v = int(std::clamp(n, 0L, 255L));
        p = end;
    }
    const Rgb c{std::uint8_t(values[0]), std::uint8_t(values[1]), std::uint8_t(values[2])};
    const Rgb shifted = shiftColour(c, hue, saturation);
    used = close + 1 - at;
    if (shifted == c) {
        out.append(s.substr(at, used));
        return true;
    }
    out += rgba ? "rgba(" : "rgb(";
    out += std::to_string(shifted.r) + ", " + std::to_string(shifted.g) + ", " +
           std::to_string(shifted.b);
    // p stands just behind the third number: "rgba(255, 0, 0, 50%)" turned by 120 becomes "rgba(0,
    // 255, 0, 50%)".
    out += p; // the alpha and what follows it, as written
    out += ')';
    return true;
}

} // namespace

// Takes "#rgb" and "#rrggbb" only, not the eight-digit form the sheet allows. colour is written
// only on success, and a lone "#" fails on its length.
bool parseHex(std::string_view text, Rgb& colour) {
    if (text.empty() || text[0] != '#') return false;
    text.remove_prefix(1);
    if (!std::all_of(text.begin(), text.end(), [](char c) { return hexDigit(c) >= 0; }))
        return false;
    if (text.size() == 3) {
        colour = {std::uint8_t(hexDigit(text[0]) * 17), std::uint8_t(hexDigit(text[1]) * 17),
                  std::uint8_t(hexDigit(text[2]) * 17)};
        return true;
    }
    if (text.size() != 6) return false;
    auto pair = [&](std::size_t at) {
        return std::uint8_t(hexDigit(text[at]) * 16 + hexDigit(text[at + 1]));
    };
    colour = {pair(0), pair(2), pair(4)};
    return true;
}

std::string shiftSheet(std::string_view s, int hue, int saturation) {
    if (((hue % 360) + 360) % 360 == 0 && saturation <= 0) return std::string(s);
    std::string out;
    out.reserve(s.size());
    // Colours are changed only inside braces; outside them a selector such as "#add" could pass
    // for one.
    int depth = 0;
    bool comment = false;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        // Comments are copied as they are, so braces in them do not count towards depth and
        // colours in them stay.
        if (comment) {
            if (s.substr(i, 2) == "*/") {
                out += "*/";
                i += 2;
                comment = false;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        if (s.substr(i, 2) == "/*") {
            comment = true;
            out += "/*";
            i += 2;
            continue;
        }
        if (c == '{') ++depth;
        // A stray closing brace leaves the depth at 0, so the blocks after it still count as
        // blocks.
        if (c == '}' && depth > 0) --depth;
        if (depth > 0 && c == '#') {
            std::size_t n = 0;
            while (i + 1 + n < s.size() && hexDigit(s[i + 1 + n]) >= 0)
                ++n;
            // The digits must not run on into a longer name: "#bedroom" starts with three hex
            // digits, but the 'r' behind them rules it out.
            const bool ends = i + 1 + n >= s.size() || !isNameChar(s[i + 1 + n]);
            if (ends && (n == 3 || n == 6 || n == 8)) {
                out += shiftedHex(s.substr(i + 1, n), hue, saturation);
                i += 1 + n;
                continue;
            }
        }
        // The character before must not belong to a name, so the "rgb(" at the end of a longer
        // word is not taken for a colour.
        if (depth > 0 && c == 'r' && (i == 0 || !isNameChar(s[i - 1]))) {
            std::size_t used = 0;
            if (shiftedFunction(s, i, hue, saturation, out, used)) {
                i += used;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace velmora::options::skins
