/*
 * Converts between a file's last 128 bytes and the tag fields, and rewrites the file to replace or
 * remove that block. Load hands the block to parseBlock; Save goes the other way through block().
 * Save and Strip look at the file's last block afresh instead of relying on Exists, so they work
 * without a Load before them.
 */
#include "tags/Id3v1Tag.h"

#include "common/AtomicFile.h"
#include "common/TextEncoding.h"
#include "tags/TagFileIo.h"

namespace velmora {
namespace {

constexpr std::size_t kBlock = 128;

std::string fieldText(std::string_view bytes) {
    return windows1252ToUtf8(tagio::trimRight(bytes));
}

// The round trip through the code page makes the field hold what the file can hold, and makes
// width count stored bytes: "é" takes one, not its two UTF-8 bytes.
std::string setterText(std::string_view utf8, std::size_t width) {
    const std::string bytes = utf8ToWindows1252(utf8);
    std::string_view t = tagio::trimRight(bytes);
    if (t.size() > width) t = t.substr(0, width);
    return windows1252ToUtf8(t);
}

// Clips again because the fields are public and can be set without the setters. Unused bytes keep
// the zeros block() starts with.
void put(std::string& block, std::size_t at, std::size_t width, std::string_view utf8) {
    const std::string bytes = utf8ToWindows1252(utf8);
    for (std::size_t i = 0; i < bytes.size() && i < width; ++i)
        block[at + i] = bytes[i];
}

// Reads the file's last block; false when the file cannot be read or is short.
bool readLastBlock(const tagio::ReadFile& file, std::string& block) {
    // The size test must come first, or the subtraction below would go under zero.
    if (!file.isOpen() || file.size() < kBlock) return false;
    return file.readExact(file.size() - kBlock, kBlock, block);
}

bool isTag(std::string_view block) {
    return block.size() == kBlock && block.substr(0, 3) == "TAG";
}

} // namespace

void Id3v1Tag::setTitle(std::string_view text) {
    Title = setterText(text, 30);
}
void Id3v1Tag::setArtist(std::string_view text) {
    Artist = setterText(text, 30);
}
void Id3v1Tag::setAlbum(std::string_view text) {
    Album = setterText(text, 30);
}
void Id3v1Tag::setYear(std::string_view text) {
    Year = setterText(text, 4);
}
void Id3v1Tag::setComment(std::string_view text) {
    Comment = setterText(text, 30);
}

void Id3v1Tag::parseBlock(std::string_view b) {
    Reset();
    if (!isTag(b)) return;
    Exists = true;
    const auto c125 = tagio::u8(b, 125), c126 = tagio::u8(b, 126);
    // Bytes 00 05 at 125 mean track 5, and so do 20 05 in a space-padded comment; 00 00 and 20 20
    // are plain padding and give version 1.
    const bool v11 = (c125 == 0 && c126 != 0) || (c125 == 0x20 && c126 != 0x20);
    Version = v11 ? 2 : 1;
    Title = fieldText(b.substr(3, 30));
    Artist = fieldText(b.substr(33, 30));
    Album = fieldText(b.substr(63, 30));
    Year = fieldText(b.substr(93, 4));
    if (v11) {
        Comment = fieldText(b.substr(97, 28));
        Track = c126;
    } else {
        Comment = fieldText(b.substr(97, 30));
    }
    Genre = tagio::u8(b, 127);
}

bool Id3v1Tag::Load(const std::filesystem::path& path) {
    Reset();
    tagio::ReadFile file(path);
    std::string b;
    if (!readLastBlock(file, b)) return false;
    parseBlock(b);
    return true;
}

std::string Id3v1Tag::block() const {
    std::string b(kBlock, '\0');
    b.replace(0, 3, "TAG");
    put(b, 3, 30, Title);
    put(b, 33, 30, Artist);
    put(b, 63, 30, Album);
    put(b, 93, 4, Year);
    put(b, 97, 30, Comment);
    // Must follow the comment, whose last two bytes it overwrites, leaving 28. Track alone decides
    // this; Version is not consulted.
    if (Track != 0) {
        b[125] = '\0';
        b[126] = char(Track);
    }
    b[127] = char(Genre);
    return b;
}

bool Id3v1Tag::Save(const std::filesystem::path& path) const {
    tagio::ReadFile file(path);
    std::string last;
    if (!readLastBlock(file, last)) return false;
    // A tagged file of 1000 bytes keeps 872 and stays at 1000; an untagged one grows to 1128.
    const std::uint64_t keep = isTag(last) ? file.size() - kBlock : file.size();
    if (!tagio::mayWrite(path)) return false;
    AtomicFileWriter writer(path);
    // The chain stops at the first failure, so commit runs only after a complete copy.
    return writer.open() && tagio::copyRange(file, 0, keep, writer) && writer.write(block()) &&
           writer.commit();
}

bool Id3v1Tag::Strip(const std::filesystem::path& path) const {
    tagio::ReadFile file(path);
    std::string last;
    if (!readLastBlock(file, last)) return false;
    if (!isTag(last)) return true;
    if (!tagio::mayWrite(path)) return false;
    AtomicFileWriter writer(path);
    return writer.open() && tagio::copyRange(file, 0, file.size() - kBlock, writer) &&
           writer.commit();
}

} // namespace velmora
