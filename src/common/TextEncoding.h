#pragma once
// Text conversions. Text inside the program is UTF-8; files bring
// Windows-1252 (the 8-bit code page of the formats), UTF-16LE and UTF-16BE.
// Invalid input never throws: bad sequences become U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

bool isValidUtf8(std::string_view text);

// Windows-1252 bytes -> UTF-8. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as
// the system's converter does, so every byte string round-trips.
std::string windows1252ToUtf8(std::string_view bytes);

// UTF-8 -> Windows-1252; characters the code page cannot hold become '?'.
std::string utf8ToWindows1252(std::string_view utf8);

// True when every character of the UTF-8 text exists in Windows-1252.
bool fitsWindows1252(std::string_view utf8);

// Bytes that are valid UTF-8 are taken as they are; anything else is read as
// Windows-1252 (older files and other programs write 8-bit text).
std::string utf8OrWindows1252(std::string_view bytes);

enum class Utf16Order { LittleEndian, BigEndian };

// UTF-16 bytes -> UTF-8. An odd last byte is dropped; lone surrogates become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, Utf16Order order);
// UTF-8 -> UTF-16 bytes (no byte-order mark, no terminator).
std::string utf8ToUtf16(std::string_view utf8, Utf16Order order);

// The longest prefix of a UTF-8 text that is at most maxBytes long and ends on
// a character boundary. Bytes that are no UTF-8 (more than three continuation
// bytes in a row at the limit) are cut at maxBytes.
std::string_view cutUtf8(std::string_view utf8, std::size_t maxBytes);

// Decodes one character at text[pos], advancing pos; returns U+FFFD for a bad
// sequence (advancing one byte).
char32_t decodeUtf8At(std::string_view text, std::size_t& pos);
void appendUtf8(std::string& out, char32_t cp);

} // namespace velmora
