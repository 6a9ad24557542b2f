#pragma once
// Colour values as the program stores them: a 32-bit integer laid out
// 0x00BBGGRR, red in the low byte (0x0000FF is red, 0xFFFF00 is cyan).

#include <cstdint>

namespace velmora {

using ColourValue = std::uint32_t;

constexpr ColourValue rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return ColourValue(r) | (ColourValue(g) << 8) | (ColourValue(b) << 16);
}
constexpr std::uint8_t redOf(ColourValue c) {
    return std::uint8_t(c & 0xFF);
}
constexpr std::uint8_t greenOf(ColourValue c) {
    return std::uint8_t((c >> 8) & 0xFF);
}
constexpr std::uint8_t blueOf(ColourValue c) {
    return std::uint8_t((c >> 16) & 0xFF);
}

// 0xAARRGGBB with full alpha, the layout of raster surfaces and QImage::Format_ARGB32.
constexpr std::uint32_t toArgb(ColourValue c) {
    return 0xFF000000u | (std::uint32_t(redOf(c)) << 16) | (std::uint32_t(greenOf(c)) << 8) |
           blueOf(c);
}
constexpr ColourValue fromArgb(std::uint32_t argb) {
    return rgb(std::uint8_t((argb >> 16) & 0xFF), std::uint8_t((argb >> 8) & 0xFF),
               std::uint8_t(argb & 0xFF));
}

} // namespace velmora
