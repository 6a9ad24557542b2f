/*
 * Supplies positioned reads, a chunked copy into an atomic replacement, and helpers for integers
 * in byte strings and for text. ReadFile takes the file's size once, on opening, and clamps its
 * reads to it. copyRange insists on full chunks, so a file that shrinks meanwhile makes the copy
 * fail instead of coming out short.
 */
#include "tags/TagFileIo.h"

#include "common/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::tagio {

ReadFile::ReadFile(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    // Opening a directory for reading can succeed, so the type is checked as well; anything but a
    // regular file counts as not open, with size 0.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = std::uint64_t(st.st_size);
}

ReadFile::~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ReadFile::readAt(std::uint64_t offset, std::size_t count, std::string& out) const {
    out.clear();
    if (fd_ < 0) return false;
    if (offset >= size_) return true;
    // Comparing with the remaining bytes avoids the overflow that offset + count could have; the
    // check above keeps the subtraction from wrapping. With size 100, offset 90 and count 40, 10
    // bytes are read.
    if (count > size_ - offset) count = std::size_t(size_ - offset);
    out.resize(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, out.data() + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            out.clear();
            return false;
        }
        // The file became shorter after it was opened. What was read is kept, and readExact
        // notices the missing bytes.
        if (n == 0) break;
        done += std::size_t(n);
    }
    out.resize(done);
    return true;
}

bool ReadFile::readExact(std::uint64_t offset, std::size_t count, std::string& out) const {
    return readAt(offset, count, out) && out.size() == count;
}

bool mayWrite(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) && mayReplaceFile(path);
}

bool copyRange(const ReadFile& source, std::uint64_t offset, std::uint64_t length,
               AtomicFileWriter& writer) {
    constexpr std::size_t kChunk = 1 << 20;
    std::string buffer;
    // UINT64_MAX is tested first, because adding an offset to it would wrap round.
    const std::uint64_t end =
        (length == UINT64_MAX || offset + length > source.size()) ? source.size() : offset + length;
    while (offset < end) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kChunk, end - offset));
        if (!source.readExact(offset, n, buffer)) return false;
        if (!writer.write(buffer)) return false;
        offset += n;
    }
    return true;
}

void putLe16(std::string& out, std::uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void putLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}
void putLe64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}
void putBe32(std::string& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xFF);
}
// Overwrites in place: out must already hold four bytes from at on, which is not checked.
void setLe32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
void setLe64(std::string& out, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

std::string_view trimRight(std::string_view text) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative and would be trimmed
    // as well.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

std::string_view trimBoth(std::string_view text) {
    text = trimRight(text);
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    return text;
}

bool parseDecimal(std::string_view text, std::int64_t& value) {
    // from_chars takes a minus but no plus, so the plus is removed here; "+-5" is refused, since
    // it would otherwise pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Text left over makes the parse fail: "3/12" stops at the slash. value may already be 3 by
    // then, so use it only after true.
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace velmora::tagio
