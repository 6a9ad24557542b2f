/*
 * Parses INI text into blocks of lines and answers lookups and edits on them, keeping each line's
 * raw text beside its parsed name and value so that untouched lines can be printed again. parse()
 * opens a new block at each header, and sectionIndex_ maps the lower-case section name to its
 * block. Reads go through value(), which finds the block and then the key; the typed writers end
 * in writeString(). Edits change memory only, until save() prints the blocks through text().
 */
#include "common/ProfileFile.h"

#include "common/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>

namespace velmora {
namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Carriage returns go only from the end: lines are split at '\n', so CRLF text leaves one there.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The casts to unsigned char are needed because tolower() is undefined for negative values, which
// bytes above 0x7F have where char is signed.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string lowerName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Leaves out untouched on failure. Spaces are trimmed only around the whole text, so "- 5" is no
// number, nor is a lone sign or prefix.
bool parseProfileInteger(std::string_view text, std::int32_t& out) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    if (text.front() == '$' ||
        (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))) {
        text.remove_prefix(text.front() == '$' ? 1 : 2);
        if (text.empty() || text.size() > 8) {
            // More than eight digits may still be leading zeros.
            while (text.size() > 8 && text.front() == '0')
                text.remove_prefix(1);
            if (text.empty() || text.size() > 8) return false;
        }
        std::uint32_t v = 0;
        for (const char c : text) {
            const int d = hexDigit(c);
            if (d < 0) return false;
            v = (v << 4) | std::uint32_t(d);
        }
        // Hexadecimal values are 32-bit patterns: $FFFFFFFF is -1.
        const auto s = static_cast<std::int32_t>(v);
        // Negating as unsigned keeps the wrap-around defined: "-$10" gives -16, and "-$80000000"
        // gives the same pattern back.
        out = negative ? static_cast<std::int32_t>(0u - v) : s;
        return true;
    }
    std::int64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Stopping once the value passes 2147483648 keeps v from overflowing however long the text
        // is. 2147483648 itself is let through because with a minus sign it is the smallest 32-bit
        // integer; without one, the check below rejects it.
        if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max() ||
        v < std::numeric_limits<std::int32_t>::min())
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

ProfileFile::Line ProfileFile::parseLine(std::string_view raw) {
    Line line;
    line.raw = std::string(raw);
    const std::string_view t = trim(raw);
    if (!t.empty() && t.front() == '[') {
        const std::size_t close = t.find(']');
        line.kind = Line::Section;
        // For "[Main]" close is 5 and four characters are taken; with no closing bracket the name
        // runs to the end of the line.
        line.name = std::string(trim(t.substr(1, close == npos ? npos : close - 1)));
        return line;
    }
    if (t.empty() || t.front() == ';') return line;
    // The first '=' splits the line, so "a=b=c" has the name "a" and the value "b=c".
    const std::size_t eq = t.find('=');
    if (eq == npos) return line;
    line.kind = Line::Key;
    line.name = std::string(trim(t.substr(0, eq)));
    std::string_view v = trim(t.substr(eq + 1));
    // One pair of quotes goes, and spaces inside it survive because trimming came first. The size
    // check keeps a lone quote character from matching itself.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    line.value = std::string(v);
    return line;
}

void ProfileFile::addBlock(Line header) {
    // Only the first header of a name counts (as for reads before).
    std::string key = lowerName(header.name);
    // The index is taken before the push, so it is the position the new block gets. emplace()
    // leaves an existing entry alone: a repeated header's block is still printed by text(), but
    // lookups do not reach it.
    sectionIndex_.emplace(std::move(key), blocks_.size());
    Block block;
    block.lines.push_back(std::move(header));
    blocks_.push_back(std::move(block));
}

ProfileFile ProfileFile::parse(std::string_view text) {
    ProfileFile file;
    // A UTF-8 byte order mark, as some editors save one, is no part of the
    // first line (it would hide the first section header); text() puts it
    // back.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
        file.byteOrderMark_ = true;
    }
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        Line line = parseLine(text.substr(0, nl));
        if (line.kind == Line::Section)
            file.addBlock(std::move(line));
        else
            file.blocks_.back().lines.push_back(std::move(line));
        // Without this break, nl + 1 would wrap to 0 and the last line would be parsed forever.
        if (nl == npos) break;
        text.remove_prefix(nl + 1);
    }
    return file;
}

ProfileFile ProfileFile::load(const std::filesystem::path& path, std::string* error) {
    std::string content;
    std::string why;
    if (!readWholeFile(path, content, &why)) {
        // Relies on errno as readWholeFile() left it, so no call that may change errno can go in
        // between.
        if (error && errno != ENOENT) *error = why;
        return {};
    }
    return parse(content);
}

std::size_t ProfileFile::findSection(std::string_view section) const {
    const auto it = sectionIndex_.find(lowerName(section));
    return it == sectionIndex_.end() ? npos : it->second;
}

std::size_t ProfileFile::findKey(const Block& block, std::string_view key) {
    for (std::size_t i = 1; i < block.lines.size(); ++i)
        if (block.lines[i].kind == Line::Key && sameName(block.lines[i].name, key)) return i;
    return npos;
}

std::optional<std::string> ProfileFile::value(std::string_view section,
                                              std::string_view key) const {
    const std::size_t block = findSection(section);
    if (block == npos) return std::nullopt;
    const std::size_t at = findKey(blocks_[block], key);
    if (at == npos) return std::nullopt;
    return blocks_[block].lines[at].value;
}

std::string ProfileFile::readString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
    auto v = value(section, key);
    // A key that is present but empty gives the empty string, not the fallback.
    return v ? *v : std::string(fallback);
}

std::int32_t ProfileFile::readInteger(std::string_view section, std::string_view key,
                                      std::int32_t fallback) const {
    auto v = value(section, key);
    std::int32_t out;
    return v && parseProfileInteger(*v, out) ? out : fallback;
}

bool ProfileFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
    // Text such as "yes" is no number and so gives the fallback rather than true.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void ProfileFile::writeString(std::string_view section, std::string_view key,
                              std::string_view value) {
    Line line;
    line.kind = Line::Key;
    line.name = std::string(trim(key));
    // The value stays on its line: a line feed in it (a skin folder's name
    // may hold one) would end the line and start keys or sections of its own.
    // A carriage return ends no line here and stays.
    line.value = std::string(value);
    std::replace(line.value.begin(), line.value.end(), '\n', ' ');
    line.raw = line.name + "=" + line.value;

    const std::size_t block = findSection(section);
    if (block == npos) {
        Line head;
        head.kind = Line::Section;
        head.name = std::string(trim(section));
        head.raw = "[" + head.name + "]";
        addBlock(std::move(head));
        blocks_.back().lines.push_back(std::move(line));
        return;
    }
    std::vector<Line>& lines = blocks_[block].lines;
    if (const std::size_t at = findKey(blocks_[block], key); at != npos) {
        line.name = lines[at].name; // keep the key's spelling in the file
        line.raw = line.name + "=" + line.value;
        lines[at] = std::move(line);
        return;
    }
    // After the section's last non-blank line, so blank separator lines stay
    // between sections.
    std::size_t insertAt = lines.size();
    // Stopping at 1 keeps the key below the header. With a header, "A=1" and a blank line,
    // insertAt drops from 3 to 2 and the key lands before the blank.
    while (insertAt > 1 && trim(lines[insertAt - 1].raw).empty())
        --insertAt;
    lines.insert(lines.begin() + std::ptrdiff_t(insertAt), std::move(line));
}

void ProfileFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void ProfileFile::deleteKey(std::string_view section, std::string_view key) {
    const std::size_t block = findSection(section);
    if (block == npos) return;
    std::vector<Line>& lines = blocks_[block].lines;
    if (const std::size_t at = findKey(blocks_[block], key); at != npos)
        lines.erase(lines.begin() + std::ptrdiff_t(at));
}

std::string ProfileFile::text() const {
    std::size_t size = 0;
    for (const Block& block : blocks_)
        for (const Line& line : block.lines)
            size += line.raw.size() + 1;
    std::string out;
    out.reserve(size + kByteOrderMark.size());
    if (byteOrderMark_) out += kByteOrderMark;
    for (const Block& block : blocks_)
        for (const Line& line : block.lines) {
            std::string_view raw = line.raw;
            // A trailing carriage return is dropped, so CRLF text comes out with plain line feeds.
            // Each line gets one, even a last line that had none.
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            out += raw;
            out += '\n';
        }
    return out;
}

bool ProfileFile::save(const std::filesystem::path& path, std::string* error) const {
    return writeFileAtomically(path, text(), error);
}

std::vector<std::string> ProfileFile::sections() const {
    std::vector<std::string> out;
    // Skips block 0, which has no header. A repeated section's later block fails the comparison,
    // as the index points to the first, so each name is listed once.
    for (std::size_t i = 1; i < blocks_.size(); ++i)
        if (findSection(blocks_[i].lines.front().name) == i)
            out.push_back(blocks_[i].lines.front().name);
    return out;
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    const std::size_t block = findSection(section);
    if (block == npos) return out;
    // Walks a single block, so keys under a repeated header are left out, while a key repeated
    // within the block is listed again.
    for (const Line& line : blocks_[block].lines)
        if (line.kind == Line::Key) out.push_back(line.name);
    return out;
}

} // namespace velmora
