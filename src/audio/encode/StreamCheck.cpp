/*
 * Decides from a file's own structure whether its stream was cut short, and separately whether its
 * file system is out of room. isWholeStream opens the path through File and hands it to wholeMp3
 * or wholeOgg. Both hop from header to header by the lengths these declare, comparing each end
 * with the size taken at opening, so the sound data itself goes unread. The first mismatch ends
 * the walk with a reason in *why. fileSystemFull is independent of this and asks the system
 * through statvfs.
 */
#include "audio/encode/StreamCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace audio::encode {
namespace {

// Below this much free space a file system counts as full: more than the
// buffer an encoder flushes last.
constexpr std::uint64_t kFullBelowBytes = 64 * 1024;

// Owns a read-only descriptor for its lifetime. The size is taken once at opening and stays 0 for
// anything but a regular file, which both walkers then report as holding no frame or page.
class File {
public:
    explicit File(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
            size_ = std::uint64_t(st.st_size);
    }
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool ok() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    // Reads exactly `n` bytes at `at`; false when the file is shorter or a
    // read fails.
    bool read(std::uint64_t at, void* out, std::size_t n) const {
        auto* p = static_cast<char*>(out);
        // pread may deliver less than asked, so the loop goes on from where it stopped. A result
        // of 0 means the end of the file came before n bytes. With n = 0 it succeeds without a
        // call.
        while (n > 0) {
            const ssize_t got = ::pread(fd_, p, n, off_t(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            at += std::uint64_t(got);
            n -= std::size_t(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The constant false result lets a caller report and return in one statement.
bool failWith(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// The casts come before the shifts because a byte promoted to int could be shifted into the sign
// bit.
std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The length of the MPEG audio frame whose header is `h`, 0 when `h` is no
// Layer III frame header.
std::uint32_t mp3FrameLength(const unsigned char* h, std::uint32_t* sideInfo = nullptr) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3; // 0 = 2.5, 1 reserved, 2 = 2, 3 = 1
    const int layer = (h[1] >> 1) & 3;   // 1 = Layer III
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static constexpr std::array<int, 15> v1 = {0,   32,  40,  48,  56,  64,  80, 96,
                                               112, 128, 160, 192, 224, 256, 320};
    static constexpr std::array<int, 15> v2 = {0,  8,  16, 24,  32,  40,  48, 56,
                                               64, 80, 96, 112, 128, 144, 160};
    static constexpr std::array<int, 3> rates = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    // The table holds the MPEG-1 rates; version 2 halves them and 2.5 quarters them, so 44100
    // becomes 22050 or 11025.
    const int rate = rates[std::size_t(rateIndex)] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int kbps = (mpeg1 ? v1 : v2)[std::size_t(bitrateIndex)];
    const bool mono = (h[3] >> 6) == 3;
    // Size of the side information after the 4 header bytes; the caller needs it to find the Xing
    // header. It is left untouched when the header is rejected.
    if (sideInfo) *sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // The division rounds down and the padding bit adds one byte: MPEG-1 at 128 kbps and 44100 Hz
    // gives 144000 * 128 / 44100 = 417, or 418 when padded. Accepted headers give at least 24, so
    // 0 is free to mean a rejected one.
    return std::uint32_t((mpeg1 ? 144000 : 72000) * kbps / rate + ((h[2] >> 1) & 1));
}

bool wholeMp3(const File& file, std::string* why) {
    const std::uint64_t size = file.size();
    std::uint64_t at = 0;
    unsigned char head[10];
    // An ID3v2 tag first: its size is four 7-bit bytes, a footer adds 10.
    if (size >= 10 && file.read(0, head, 10) && std::memcmp(head, "ID3", 3) == 0) {
        // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so frames start at 267. A tag claiming
        // more than the file holds puts this past the end, and the loop below finds no frame.
        at = 10 + ((std::uint64_t(head[6] & 0x7F) << 21) | (std::uint64_t(head[7] & 0x7F) << 14) |
                   (std::uint64_t(head[8] & 0x7F) << 7) | (head[9] & 0x7F));
        if (head[5] & 0x10) at += 10;
    }
    // An ID3v1 tag last.
    std::uint64_t end = size;
    char tag[3];
    if (size >= at + 128 && file.read(size - 128, tag, 3) && std::memcmp(tag, "TAG", 3) == 0)
        end = size - 128;
    const std::uint64_t first = at;
    std::uint64_t frames = 0;
    std::optional<std::uint32_t> xingBytes;
    while (at < end) {
        unsigned char h[4];
        std::uint32_t sideInfo = 0;
        // Fewer than 4 bytes left over also count as length 0, so stray bytes after the last frame
        // fail the check.
        const std::uint32_t length =
            at + 4 <= end && file.read(at, h, 4) ? mp3FrameLength(h, &sideInfo) : 0;
        if (length == 0)
            return failWith(why, "the MP3 stream holds something that is no MP3 frame");
        if (at + length > end) return failWith(why, "the MP3 stream ends inside a frame");
        if (frames == 0) {
            // The LAME/Xing header of the first frame: "Xing" or "Info", flags,
            // then the frame count (flag 1) and the byte count (flag 2).
            unsigned char x[16];
            // The 16 bytes must lie inside the first frame, or the read could take in data of the
            // next one.
            if (4 + sideInfo + 16 <= length && file.read(at + 4 + sideInfo, x, 16) &&
                (std::memcmp(x, "Xing", 4) == 0 || std::memcmp(x, "Info", 4) == 0)) {
                const std::uint32_t flags = be32(x + 4);
                // The frame count takes 4 bytes when present and pushes the byte count from offset
                // 8 to 12.
                if (flags & 2) xingBytes = be32((flags & 1) ? x + 12 : x + 8);
            }
        }
        at += length;
        ++frames;
    }
    if (frames == 0) return failWith(why, "the MP3 stream holds no frame");
    // lame counts the stream from its first frame; the tags are not part of it.
    if (xingBytes && *xingBytes != end - first && *xingBytes != size)
        return failWith(why, "the MP3 stream is shorter than its header says");
    return true;
}

bool wholeOgg(const File& file, std::string* why) {
    const std::uint64_t size = file.size();
    std::uint64_t at = 0;
    std::map<std::uint32_t, bool> ended; // serial number -> end-of-stream page seen
    while (at < size) {
        unsigned char h[27];
        if (at + 27 > size || !file.read(at, h, 27))
            return failWith(why, "the Ogg stream ends inside a page");
        if (std::memcmp(h, "OggS", 4) != 0 || h[4] != 0)
            return failWith(why, "the Ogg stream holds something that is no Ogg page");
        // Ogg stores the serial number with its low byte first, unlike the Xing fields.
        const std::uint32_t serial = std::uint32_t(h[14]) | std::uint32_t(h[15]) << 8 |
                                     std::uint32_t(h[16]) << 16 | std::uint32_t(h[17]) << 24;
        unsigned char lacing[255];
        const std::size_t segments = h[26];
        if (at + 27 + segments > size || !file.read(at + 27, lacing, segments))
            return failWith(why, "the Ogg stream ends inside a page");
        std::uint64_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += lacing[i];
        // The lacing values add up to the body size: two segments of 255 and 10 make a page of 27
        // + 2 + 265 = 294 bytes.
        at += 27 + segments + body;
        if (at > size) return failWith(why, "the Ogg stream ends inside a page");
        // try_emplace leaves an existing entry alone, so a serial once marked as ended stays so.
        if (h[5] & 0x04)
            ended[serial] = true;
        else
            ended.try_emplace(serial, false);
    }
    if (ended.empty()) return failWith(why, "the Ogg stream holds no page");
    for (const auto& [serial, done] : ended)
        if (!done) return failWith(why, "the Ogg stream has no last page");
    return true;
}

} // namespace

bool isWholeStream(const std::filesystem::path& path, StreamKind kind, std::string* why) {
    const File file(path);
    // errno is still that of the failed open, since the constructor skips fstat for a negative
    // descriptor.
    if (!file.ok()) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    return kind == StreamKind::Mp3 ? wholeMp3(file, why) : wholeOgg(file, why);
}

bool fileSystemFull(const std::filesystem::path& path) {
    struct statvfs st {};
    std::filesystem::path at = path;
    std::error_code ec;
    // The file may not have been created yet, so its folder is asked instead; a bare file name has
    // no parent and means the current folder.
    if (!std::filesystem::exists(at, ec)) at = at.has_parent_path() ? at.parent_path() : ".";
    // When the system cannot answer, the file system is not reported as full.
    if (::statvfs(at.c_str(), &st) != 0) return false;
    // Root may also use the blocks kept back for it.
    const std::uint64_t blocks = ::geteuid() == 0 ? st.f_bfree : st.f_bavail;
    // Block counts are in units of f_frsize: 15 blocks of 4096 bytes are 61440 and count as full,
    // 16 make exactly 65536 and do not.
    return blocks * std::uint64_t(st.f_frsize) < kFullBelowBytes;
}

} // namespace audio::encode
