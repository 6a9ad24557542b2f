#pragma once
// Helpers for looking at surfaces in tests: small areas as text pictures,
// the set of pixels that differ from a background, and PPM files.

#include "vis/Surface.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace velmora::vis::test {

using Point = std::pair<int, int>; // (x, y)

// The surface's whole area as text, one line a row: '.' for `background`,
// '#' for `ink`, '?' for any other colour.
inline std::string picture(const Surface& s, ColourValue background = 0x000000,
                           ColourValue ink = 0xFFFFFF) {
    std::string text;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const ColourValue c = s.colourAt(x, y);
            text += c == background ? '.' : (c == ink ? '#' : '?');
        }
        text += '\n';
    }
    return text;
}

// Joins picture rows written one string a row.
inline std::string rows(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// Every pixel whose colour is not `background`.
inline std::set<Point> litPixels(const Surface& s, ColourValue background = 0x000000) {
    std::set<Point> lit;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.colourAt(x, y) != background) lit.insert({x, y});
    return lit;
}

// Writes the surface as a binary PPM (P6), for looking at frames by eye.
inline bool writePpm(const Surface& s, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", s.width(), s.height());
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const ColourValue c = s.colourAt(x, y);
            const unsigned char rgbBytes[3] = {redOf(c), greenOf(c), blueOf(c)};
            std::fwrite(rgbBytes, 1, 3, f);
        }
    return std::fclose(f) == 0;
}

} // namespace velmora::vis::test
