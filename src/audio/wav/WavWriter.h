#pragma once
// Writes a WAV file from float frames: PCM 8, 16 or 24 bit, or 32-bit float.
// The header's sizes are fixed up on finish(); a file that was never
// finished still says "RIFF" with the sizes of an empty file.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace audio {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // bits: 8, 16, 24 (integer PCM) or 32 (float).
    bool open(const std::string& path, std::uint32_t rate, std::uint32_t channels,
              std::uint32_t bits);
    bool write(const float* frames, std::size_t count);
    // 16-bit files only: interleaved little-endian samples written as they are.
    bool write16(const std::int16_t* samples, std::size_t count);
    bool finish(); // writes the sizes and closes
    std::uint64_t framesWritten() const { return frames_; }

private:
    bool writeHeader(std::uint64_t dataBytes);
    bool put(const void* data, std::size_t size, std::size_t frames);

    std::FILE* file_ = nullptr;
    std::uint32_t rate_ = 0, channels_ = 0, bits_ = 0;
    std::uint64_t frames_ = 0;
    bool failed_ = false;
    std::vector<unsigned char> bytes_; // conversion buffer, reused
};

} // namespace audio
