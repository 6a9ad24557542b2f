/*
 * Writes a WAV file through a temporary that takes the target's place only when finish() succeeds.
 * open() queues a blank header, write() and write16() turn frames into bytes, and put() gathers
 * those in pending_ or sends large blocks straight out. finish() flushes the rest, fills in the
 * real header and commits; close() without it abandons the temporary. A failed write sets failed_,
 * after which further frames are refused.
 */
#include "audio/wav/WavWriter.h"

#include "common/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace audio {
namespace {

// Writes of at least this size reach the system (fewer, larger system calls).
constexpr std::size_t kWriteBytes = 1 << 20;
// Write-back to the disk is started for every this many bytes written.
constexpr std::uint64_t kWriteBackBytes = 8u << 20;

} // namespace

WavWriter::WavWriter() = default;

WavWriter::~WavWriter() {
    close(); // unfinished: the temporary goes, the target stays as it was
}

void WavWriter::close() {
    if (tempFd_ >= 0) ::close(tempFd_);
    tempFd_ = -1;
    if (out_) out_->abandon();
    out_.reset();
    pendingBytes_ = 0;
}

bool WavWriter::open(const std::string& path, std::uint32_t rate, std::uint32_t channels,
                     std::uint32_t bits) {
    // A writer already in use keeps its current file and error text.
    if (out_) return false;
    error_.clear();
    if (!(bits == 8 || bits == 16 || bits == 24 || bits == 32) || channels == 0 || rate == 0) {
        error_ = "Unsupported wave format for \"" + path + "\"";
        return false;
    }
    out_ = std::make_unique<velmora::AtomicFileWriter>(path);
    if (!out_->open()) {
        error_ = out_->error();
        out_.reset();
        return false;
    }
    // A second descriptor on the temporary, used for write-back and for patching the header at
    // offset 0.
    tempFd_ = ::open(out_->temporaryPath().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (tempFd_ < 0) {
        error_ = "Cannot write \"" + path + "\": " + std::strerror(errno);
        close();
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    bits_ = bits;
    frames_ = 0;
    fileBytes_ = 0;
    writeBackFrom_ = 0;
    failed_ = false;
    pending_.resize(kWriteBytes);
    // The sizes are filled in by finish().
    const std::array<unsigned char, 44> h = header(0);
    // The blank header goes through the buffer like any data, so it holds the first 44 bytes of
    // the file and counts in fileBytes_.
    std::memcpy(pending_.data(), h.data(), h.size());
    pendingBytes_ = h.size();
    return true;
}

std::array<unsigned char, 44> WavWriter::header(std::uint64_t dataBytes) const {
    // Capped so that 36 + data still fits in 32 bits; a longer recording gets the largest size the
    // field can hold.
    const std::uint32_t data = std::uint32_t(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
    const std::uint32_t block = channels_ * bits_ / 8;
    std::array<unsigned char, 44> h{};
    std::size_t at = 0;
    auto text = [&](const char* four) {
        std::memcpy(h.data() + at, four, 4);
        at += 4;
    };
    // Puts the low byte first whatever the machine's order: 44100 (0xAC44) in 4 bytes becomes 44
    // AC 00 00.
    auto number = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h[at++] = std::uint8_t(v >> (8 * i));
    };
    text("RIFF");
    number(36 + data, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(bits_ == 32 ? 3 : 1, 2); // IEEE float or PCM
    number(channels_, 2);
    number(rate_, 4);
    number(rate_ * block, 4);
    number(block, 2);
    number(bits_, 2);
    text("data");
    number(data, 4);
    return h;
}

// Converts interleaved floats to the file's sample format in bytes_, which is reused between
// calls, and passes them to put(). The integer formats clamp to -1..1 first, since a louder sample
// would otherwise wrap round.
bool WavWriter::write(const float* frames, std::size_t count) {
    if (!out_ || failed_) return false;
    const std::size_t samples = count * channels_;
    bytes_.resize(samples * bits_ / 8);
    unsigned char* out = bytes_.data();
    switch (bits_) {
    // 8-bit samples are unsigned around 128: -1 becomes 1, 0 becomes 128 and 1 becomes 255.
    case 8:
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = std::uint8_t(std::lrintf(std::clamp(frames[i], -1.0f, 1.0f) * 127.0f) + 128);
        break;
    case 16:
        for (std::size_t i = 0; i < samples; ++i) {
            const auto v = std::uint16_t(
                std::int16_t(std::lrintf(std::clamp(frames[i], -1.0f, 1.0f) * 32767.0f)));
            out[i * 2] = std::uint8_t(v);
            out[i * 2 + 1] = std::uint8_t(v >> 8);
        }
        break;
    case 24:
        for (std::size_t i = 0; i < samples; ++i) {
            // Scaled in double, which holds the product of a float and this 23-bit factor exactly,
            // so lrint() does the only rounding.
            const auto v = std::uint32_t(
                std::int32_t(std::lrint(double(std::clamp(frames[i], -1.0f, 1.0f)) * 8388607.0)));
            out[i * 3] = std::uint8_t(v);
            out[i * 3 + 1] = std::uint8_t(v >> 8);
            out[i * 3 + 2] = std::uint8_t(v >> 16);
        }
        break;
    default: // 32-bit float, little-endian as the machine
        // Floats are copied without clamping, so values beyond -1..1 survive.
        std::memcpy(out, frames, samples * 4);
        break;
    }
    return put(out, bytes_.size(), count);
}

bool WavWriter::write16(const std::int16_t* samples, std::size_t count) {
    if (!out_ || failed_ || bits_ != 16) return false;
    return put(samples, count * channels_ * 2, count);
}

bool WavWriter::put(const void* data, std::size_t size, std::size_t frames) {
    if (!out_ || failed_) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With 1,048,000 bytes waiting, 1,000 more would pass the 1,048,576 limit, so the buffer is
    // flushed and the new bytes start it again. An exact fit stays in the buffer until a later
    // put() or finish().
    if (pendingBytes_ + size <= kWriteBytes) {
        std::memcpy(pending_.data() + pendingBytes_, bytes, size);
        pendingBytes_ += size;
    } else {
        // A large block goes straight through once what waits is out.
        if (!flush()) return false;
        if (size >= kWriteBytes) {
            if (!out_->write(bytes, size)) {
                failed_ = true;
                error_ = out_->error();
                return false;
            }
            fileBytes_ += size;
            startWriteBack();
        } else {
            std::memcpy(pending_.data(), bytes, size);
            pendingBytes_ = size;
        }
    }
    // Counted only once the bytes are accepted, because finish() derives the data size from
    // frames_.
    frames_ += frames;
    return true;
}

bool WavWriter::flush() {
    if (pendingBytes_ == 0) return true;
    if (!out_->write(pending_.data(), pendingBytes_)) {
        failed_ = true;
        error_ = out_->error();
        return false;
    }
    fileBytes_ += pendingBytes_;
    pendingBytes_ = 0;
    startWriteBack();
    return true;
}

void WavWriter::startWriteBack() {
    // Starts writing what was written to the disk without waiting for it,
    // so the flush in finish() does not have to write the whole file then.
    if (fileBytes_ - writeBackFrom_ < kWriteBackBytes) return;
    ::sync_file_range(tempFd_, off64_t(writeBackFrom_), off64_t(fileBytes_ - writeBackFrom_),
                      SYNC_FILE_RANGE_WRITE);
    // The next range starts where this one ended. With flushes of nearly 1 MiB, a request goes out
    // about every ninth flush.
    writeBackFrom_ = fileBytes_;
}

bool WavWriter::finish() {
    if (!out_) return false;
    bool good = !failed_;
    const std::uint64_t dataBytes = frames_ * channels_ * bits_ / 8;
    // RIFF chunks are padded to an even length. Three 8-bit mono frames give 3 data bytes and one
    // pad byte; it is put as 0 frames, and the data size in the header stays 3.
    if (good && (dataBytes & 1)) {
        const unsigned char pad = 0;
        good = put(&pad, 1, 0);
    }
    good = good && flush();
    if (good) {
        // Must follow the flush: in a short file the blank header is still in pending_ until then
        // and would land on top of this one.
        const std::array<unsigned char, 44> h = header(dataBytes);
        if (::pwrite(tempFd_, h.data(), h.size(), 0) != ssize_t(h.size())) {
            error_ = std::string("Cannot write the WAV header: ") + std::strerror(errno);
            good = false;
        }
    }
    if (good && ::close(tempFd_) != 0) good = false;
    tempFd_ = -1;
    // Commit comes last, so the target is never replaced by a file whose samples or header failed
    // to be written.
    if (good && !out_->commit()) {
        error_ = out_->error();
        good = false;
    }
    close();
    return good;
}

} // namespace audio
