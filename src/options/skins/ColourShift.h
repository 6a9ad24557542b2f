#pragma once
// The skin's hue and saturation: every colour of a style sheet and of its
// palette is moved through HSV. Hue turns the colour wheel (h' = (h + hue)
// mod 360, hue 0 to 360); saturation takes colour out (s' = s x (256 - sat)
// / 256, sat 0 to 256: 0 leaves the skin as it is, 256 gives grey of the
// same value). Images a sheet refers to are not shifted.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::options::skins {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

Rgb shiftColour(Rgb colour, int hue, int saturation);

// The sheet with every colour inside its rule blocks shifted: #rgb, #rrggbb,
// #aarrggbb, rgb(r, g, b) and rgba(r, g, b, a). Selectors (an object name
// such as "#add" is not a colour) and everything else stay byte for byte; at
// hue 0 and saturation 0 the sheet comes back unchanged.
std::string shiftSheet(std::string_view sheet, int hue, int saturation);

// "#rrggbb" of a colour; parses "#rgb", "#rrggbb" (false for anything else).
std::string hexOf(Rgb colour);
bool parseHex(std::string_view text, Rgb& colour);

} // namespace velmora::options::skins
