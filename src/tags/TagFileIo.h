#pragma once
// File access shared by the tag readers and writers: positioned reads that
// never throw, byte helpers, and copying the untouched part of a file into a
// replacement in chunks, so large audio data is never held in memory whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

class AtomicFileWriter;

namespace tagio {

// A file opened for reading only. Every call is safe on a file that failed to open.
class ReadFile {
public:
    explicit ReadFile(const std::filesystem::path& path);
    ~ReadFile();
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    // Reads up to count bytes at offset into out (resized to what was read).
    // False on an I/O error; a short read at the end of the file is not an error.
    bool readAt(std::uint64_t offset, std::size_t count, std::string& out) const;
    // Exactly count bytes, or false.
    bool readExact(std::uint64_t offset, std::size_t count, std::string& out) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Whether we may change the file: a save replaces it by a rename, which the
// file's own write permission would not stop, so a read-only file is refused here
// (by the atomic writer's own check). A missing file is refused too.
bool mayWrite(const std::filesystem::path& path);

// Copies [offset, offset + length) of the source into the writer in chunks;
// length UINT64_MAX means up to the end of the file.
bool copyRange(const ReadFile& source, std::uint64_t offset, std::uint64_t length,
               AtomicFileWriter& writer);

inline std::uint8_t u8(std::string_view b, std::size_t i) {
    return static_cast<std::uint8_t>(b[i]);
}
inline std::uint16_t le16(std::string_view b, std::size_t i) {
    return std::uint16_t(u8(b, i) | (u8(b, i + 1) << 8));
}
inline std::uint32_t le32(std::string_view b, std::size_t i) {
    return std::uint32_t(u8(b, i)) | (std::uint32_t(u8(b, i + 1)) << 8) |
           (std::uint32_t(u8(b, i + 2)) << 16) | (std::uint32_t(u8(b, i + 3)) << 24);
}
inline std::uint64_t le64(std::string_view b, std::size_t i) {
    return std::uint64_t(le32(b, i)) | (std::uint64_t(le32(b, i + 4)) << 32);
}
inline std::uint32_t be32(std::string_view b, std::size_t i) {
    return (std::uint32_t(u8(b, i)) << 24) | (std::uint32_t(u8(b, i + 1)) << 16) |
           (std::uint32_t(u8(b, i + 2)) << 8) | std::uint32_t(u8(b, i + 3));
}
void putLe16(std::string& out, std::uint16_t v);
void putLe32(std::string& out, std::uint32_t v);
void putLe64(std::string& out, std::uint64_t v);
void putBe32(std::string& out, std::uint32_t v);
void setLe32(std::string& out, std::size_t at, std::uint32_t v);
void setLe64(std::string& out, std::size_t at, std::uint64_t v);

// Trimming of 8-bit text: bytes of value 0x20 or below.
std::string_view trimRight(std::string_view text);
std::string_view trimBoth(std::string_view text);

// Decimal integer as the editor and the readers parse it: optional sign and
// digits only, no spaces; false when the text is not such a number or overflows.
bool parseDecimal(std::string_view text, std::int64_t& value);

} // namespace tagio
} // namespace velmora
