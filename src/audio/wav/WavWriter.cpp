#include "audio/wav/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace audio {
namespace {

void put16(std::vector<unsigned char>& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

} // namespace

WavWriter::~WavWriter() {
    if (file_) finish();
}

bool WavWriter::open(const std::string& path, std::uint32_t rate, std::uint32_t channels,
                     std::uint32_t bits) {
    if (file_) return false;
    if (!(bits == 8 || bits == 16 || bits == 24 || bits == 32) || channels == 0 || rate == 0)
        return false;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    rate_ = rate;
    channels_ = channels;
    bits_ = bits;
    frames_ = 0;
    failed_ = false;
    return writeHeader(0);
}

bool WavWriter::writeHeader(std::uint64_t dataBytes) {
    const std::uint32_t data = std::uint32_t(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
    const std::uint32_t block = channels_ * bits_ / 8;
    std::vector<unsigned char> h;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    put32(h, 36 + data);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(h, 16);
    put16(h, bits_ == 32 ? 3 : 1); // IEEE float or PCM
    put16(h, channels_);
    put32(h, rate_);
    put32(h, rate_ * block);
    put16(h, block);
    put16(h, bits_);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    put32(h, data);
    if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
    return std::fwrite(h.data(), 1, h.size(), file_) == h.size();
}

bool WavWriter::write(const float* frames, std::size_t count) {
    if (!file_ || failed_) return false;
    const std::size_t samples = count * channels_;
    bytes_.resize(samples * bits_ / 8);
    unsigned char* out = bytes_.data();
    switch (bits_) {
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
            const auto v = std::uint32_t(
                std::int32_t(std::lrint(double(std::clamp(frames[i], -1.0f, 1.0f)) * 8388607.0)));
            out[i * 3] = std::uint8_t(v);
            out[i * 3 + 1] = std::uint8_t(v >> 8);
            out[i * 3 + 2] = std::uint8_t(v >> 16);
        }
        break;
    default: // 32-bit float, little-endian as the machine
        std::memcpy(out, frames, samples * 4);
        break;
    }
    return put(out, bytes_.size(), count);
}

bool WavWriter::write16(const std::int16_t* samples, std::size_t count) {
    if (!file_ || failed_ || bits_ != 16) return false;
    return put(samples, count * channels_ * 2, count);
}

bool WavWriter::put(const void* data, std::size_t size, std::size_t frames) {
    if (std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
        return false;
    }
    frames_ += frames;
    return true;
}

bool WavWriter::finish() {
    if (!file_) return false;
    bool good = !failed_;
    const std::uint64_t dataBytes = frames_ * channels_ * bits_ / 8;
    if (dataBytes & 1) good = good && std::fputc(0, file_) != EOF; // pad byte
    good = writeHeader(dataBytes) && good;
    good = std::fclose(file_) == 0 && good;
    file_ = nullptr;
    return good;
}

} // namespace audio
