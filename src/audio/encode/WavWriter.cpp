#include "audio/encode/WavWriter.h"

#include "audio/encode/SampleConvert.h"
#include "common/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace audio::encode {

std::unique_ptr<WavFileEncoder> WavFileEncoder::open(const std::filesystem::path& path,
                                                     const WaveFormat& format, SampleType input,
                                                     std::string* error) {
    if (!format.valid()) {
        if (error) *error = "unsupported wave format";
        return nullptr;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error) *error = path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<WavFileEncoder> enc(new WavFileEncoder(fd, format, input));
    std::string header = wavHeader(format, std::nullopt);
    if (!enc->writeAll(header.data(), header.size())) {
        if (error) *error = path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    return enc;
}

WavFileEncoder::~WavFileEncoder() {
    stop();
}

bool WavFileEncoder::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed_ = true;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool WavFileEncoder::write(const void* data, std::size_t bytes) {
    if (!isActive()) return false;
    buffer_.clear();
    convertSamples(data, bytes, input_, format_, buffer_);
    if (!writeAll(buffer_.data(), buffer_.size())) return false;
    dataBytes_ += buffer_.size();
    return true;
}

void WavFileEncoder::stop() {
    if (fd_ < 0) return;
    if (!failed_) {
        // RIFF chunks are padded to an even size.
        if (dataBytes_ & 1) writeAll("", 1);
        std::string header = wavHeader(format_, dataBytes_);
        if (::pwrite(fd_, header.data(), header.size(), 0) != ssize_t(header.size()))
            failed_ = true;
        ::fsync(fd_);
    }
    ::close(fd_);
    fd_ = -1;
}

bool writeWavFile(const std::filesystem::path& path, const WaveFormat& format, SampleType input,
                  const void* data, std::size_t bytes, std::string* error) {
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
