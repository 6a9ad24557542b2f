#pragma once
// A profile (INI) file with the reading and writing rules of the Windows
// profile API the settings files were first written with:
//  - "[Section]" lines open sections; "Key=Value" lines hold values. Names
//    match without regard to letter case; spaces around names and values are
//    ignored; a value wrapped in matching quotes loses them.
//  - Integers: decimal, or hexadecimal after "$" or "0x" (32-bit, so "$FFFFFFFF"
//    is -1); a missing key or a value that is no number gives the default.
//  - Booleans are read as integers (anything but 0 is true), written "1"/"0".
//  - Writing replaces an existing key in place, adds a new key at the end of
//    its section and a new section at the end of the file. Other lines
//    (comments, unknown keys) are kept as they are. A line feed in a
//    written value is written as a space.
//  - A UTF-8 byte order mark at the start is skipped when reading and kept
//    when the file is written again.
// Parsing and printing are bytes in, bytes out; load() and save() are the only
// places that touch the disk, and save() replaces the file atomically.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

class ProfileFile {
public:
    ProfileFile() = default;
    static ProfileFile parse(std::string_view text);
    // A missing or unreadable file gives an empty profile (every read gives its
    // default). A file that is there but cannot be read (a folder, an I/O
    // error) also puts the reason into *error; a missing one is no error.
    static ProfileFile load(const std::filesystem::path& path, std::string* error = nullptr);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    // Removes the key's line from its section (the section header stays, even
    // when it is left empty). Nothing happens for a key that is not there.
    void deleteKey(std::string_view section, std::string_view key);

    std::string text() const;
    // Writes the whole file through a temporary file and a rename; on failure
    // the old file stays and *error says why.
    bool save(const std::filesystem::path& path, std::string* error = nullptr) const;

    // Section names in file order (first spelling of each).
    std::vector<std::string> sections() const;
    // Key names of a section in file order.
    std::vector<std::string> keys(std::string_view section) const;

private:
    struct Line {
        std::string raw;
        enum Kind { Other, Section, Key } kind = Other;
        std::string name;  // section or key name, trimmed
        std::string value; // key value, trimmed and unquoted
    };
    // The file cut at its section headers: block 0 holds the lines before
    // the first header (it may be empty), every other block starts with its
    // header. Headers are only ever added at the end and never removed, so a
    // block's index stays valid, and a read or a write touches one block:
    // a file of many sections is read and edited in linear time.
    struct Block {
        std::vector<Line> lines;
    };
    static Line parseLine(std::string_view raw);
    // The block of the section's first header, or npos.
    std::size_t findSection(std::string_view section) const;
    // The index in the block of the key's first line, or npos.
    static std::size_t findKey(const Block& block, std::string_view key);
    void addBlock(Line header);

    std::vector<Block> blocks_{Block{}};
    bool byteOrderMark_ = false; // the text started with one
    // Lower-case section name -> the block of its first header.
    std::unordered_map<std::string, std::size_t> sectionIndex_;
};

// Delphi-style integer parse: optional sign, decimal digits or "$"/"0x" and hex
// digits; false for anything else or a value outside 32 bits.
bool parseProfileInteger(std::string_view text, std::int32_t& out);

} // namespace velmora
