#include "audio/encode/WavWriter.h"

#include "audio/encode/SampleConvert.h"
#include "common/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace audio::encode {
namespace {

// Replace mode hands data to the system in writes of at least this size.
constexpr std::size_t kWriteBytes = 1 << 20;
// Write-back to the disk is started for every this many bytes written.
constexpr std::uint64_t kWriteBackBytes = 8u << 20;

} // namespace

WavFileEncoder::WavFileEncoder(const std::filesystem::path& path, const WaveFormat& format,
                               SampleType input, Mode mode)
    : path_(path), format_(format), input_(input), mode_(mode) {}

std::unique_ptr<WavFileEncoder> WavFileEncoder::open(const std::filesystem::path& path,
                                                     const WaveFormat& format, SampleType input,
                                                     std::string* error, Mode mode) {
    std::unique_ptr<WavFileEncoder> enc(new WavFileEncoder(path, format, input, mode));
    if (!enc->start()) {
        if (error) *error = enc->error_;
        return nullptr;
    }
    return enc;
}

bool WavFileEncoder::start() {
    if (!format_.valid()) return fail("unsupported wave format");
    if (mode_ == Mode::Streamed) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) return fail(std::strerror(errno));
    } else {
        replace_ = std::make_unique<velmora::AtomicFileWriter>(path_);
        if (!replace_->open()) {
            error_ = replace_->error();
            failed_ = true;
            return false;
        }
        // This handle has its own file position and serves the header rewrite and the write-back
        // calls, while the data goes through replace_.
        fd_ = ::open(replace_->temporaryPath().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) return fail(std::strerror(errno));
        buffer_.reserve(kWriteBytes + (kWriteBytes >> 2));
    }
    // The sizes are filled in by finish().
    buffer_ = wavHeader(format_, std::nullopt);
    // Streamed puts the header in the file at once; Replace leaves it in the buffer to go out with
    // the first large write.
    return mode_ == Mode::Replace || flushPending();
}

WavFileEncoder::~WavFileEncoder() {
    if (mode_ == Mode::Streamed) {
        // Harmless after stop(), since finish() does its work only once.
        finish();
        return;
    }
    // Unfinished: the temporary goes, the target stays as it was.
    if (fd_ >= 0) ::close(fd_);
    if (replace_ && !finished_) replace_->abandon();
}

bool WavFileEncoder::fail(const std::string& what) {
    failed_ = true;
    if (error_.empty()) error_ = path_.string() + ": " + what;
    if (cause_.empty()) cause_ = what;
    return false;
}

bool WavFileEncoder::writeAll(const char* data, std::size_t size) {
    if (replace_) {
        const int before = errno;
        errno = 0;
        if (!replace_->write(data, size)) {
            failed_ = true;
            if (error_.empty()) error_ = replace_->error();
            if (cause_.empty()) cause_ = std::strerror(errno ? errno : EIO);
            return false;
        }
        errno = before;
        fileBytes_ += size;
    } else {
        // Counted as it reaches the file, so that a write cut short by a full
        // disk leaves a known amount on it.
        for (std::size_t left = size; left > 0;) {
            const ssize_t n = ::write(fd_, data, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(std::strerror(errno));
            }
            data += n;
            left -= std::size_t(n);
            fileBytes_ += std::uint64_t(n);
        }
    }
    startWriteBack();
    return true;
}

bool WavFileEncoder::flushPending() {
    if (buffer_.empty()) return true;
    const bool good = writeAll(buffer_.data(), buffer_.size());
    // Cleared on failure too: failed_ is set by then, so nothing more is written after the gap.
    buffer_.clear();
    return good;
}

void WavFileEncoder::startWriteBack() {
    // Starts writing what was written to the disk without waiting for it,
    // so the flush in finish() does not have to write the whole file then.
    if (fileBytes_ - writeBackFrom_ < kWriteBackBytes) return;
    ::sync_file_range(fd_, off64_t(writeBackFrom_), off64_t(fileBytes_ - writeBackFrom_),
                      SYNC_FILE_RANGE_WRITE);
    // Moving the mark on means each range is submitted only once.
    writeBackFrom_ = fileBytes_;
}

bool WavFileEncoder::write(const void* data, std::size_t bytes) {
    if (!isActive()) return false;
    const std::size_t before = buffer_.size();
    convertSamples(data, bytes, input_, format_, buffer_);
    // Only the growth is counted, because the buffer may still hold the header or earlier data.
    // With a 44-byte header waiting and 4096 bytes converted, the buffer holds 4140 and dataBytes_
    // grows by 4096.
    dataBytes_ += buffer_.size() - before;
    // True here means only that the data is buffered; a disk error shows up in a later write() or
    // in finish().
    if (mode_ == Mode::Replace && buffer_.size() < kWriteBytes) return true;
    return flushPending();
}

void WavFileEncoder::stop() {
    finish();
}

std::string WavFileEncoder::failure() const {
    return failed_ || (finished_ && !finishedWell_) ? cause_ : std::string();
}

void WavFileEncoder::keepWritten() {
    // What reached the disk before the failure stays a readable file: whole
    // frames only, an even data size (no pad byte needs room), and the
    // header's sizes saying so.
    const std::string empty = wavHeader(format_, 0);
    if (fileBytes_ < empty.size()) {
        // Not even the header is there: no WAV file to keep.
        ::close(fd_);
        fd_ = -1;
        ::unlink(path_.c_str());
        return;
    }
    const std::uint64_t frame = format_.blockAlign() ? format_.blockAlign() : 1;
    std::uint64_t kept = (fileBytes_ - empty.size()) / frame * frame;
    if (kept & 1) kept -= frame;
    const std::string header = wavHeader(format_, kept);
    if (::ftruncate(fd_, off_t(empty.size() + kept)) == 0 &&
        ::pwrite(fd_, header.data(), header.size(), 0) == ssize_t(header.size()))
        ::fsync(fd_);
    ::close(fd_);
    fd_ = -1;
}

bool WavFileEncoder::finish() {
    if (finished_) return finishedWell_;
    finished_ = true;
    if (mode_ == Mode::Streamed && failed_ && fd_ >= 0) keepWritten();
    bool good = !failed_ && fd_ >= 0;
    // RIFF chunks are padded to an even size.
    if (good && (dataBytes_ & 1)) buffer_.push_back('\0');
    good = good && flushPending();
    if (good) {
        const std::string header = wavHeader(format_, dataBytes_);
        if (::pwrite(fd_, header.data(), header.size(), 0) != ssize_t(header.size()))
            good = fail(std::string("cannot write the WAV header: ") + std::strerror(errno));
    }
    if (mode_ == Mode::Streamed && good && ::fsync(fd_) != 0) good = fail(std::strerror(errno));
    if (fd_ >= 0 && ::close(fd_) != 0 && good) good = fail(std::strerror(errno));
    fd_ = -1;
    if (replace_) {
        if (good && !replace_->commit()) {
            if (error_.empty()) error_ = replace_->error();
            good = false;
        }
        if (!good) replace_->abandon();
    }
    failed_ = failed_ || !good;
    finishedWell_ = good;
    return good;
}

bool writeWavFile(const std::filesystem::path& path, const WaveFormat& format, SampleType input,
                  const void* data, std::size_t bytes, std::string* error) {
    // Must come before the conversion, which derives its sample width from the format, and before
    // wavHeader(), which divides by the block size.
    if (!format.valid()) {
        if (error) *error = "unsupported wave format";
        return false;
    }
    std::string body;
    convertSamples(data, bytes, input, format, body);
    std::string content = wavHeader(format, body.size()) + body;
    if (body.size() & 1) content.push_back('\0');
    return velmora::writeFileAtomically(path, content, error);
}

} // namespace audio::encode
