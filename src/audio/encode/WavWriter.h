#pragma once
// Our WAV writer.
//
// Streamed (WavFileEncoder): the file is created at once and written as the
// data arrives, so a recording or conversion that is cut short still leaves
// its sound on disk. Its header carries the sizes 0xFFFFFFFF ("to the end of
// the file") until stop() writes the real sizes, so a file left by a crash
// still reads to its end.
//
// Whole (writeWavFile): for sound that is complete in memory, written through
// AtomicFileWriter so the target is either the old file or the whole new one.

#include "audio/encode/Encoder.h"
#include "audio/encode/WaveFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace audio::encode {

class WavFileEncoder final : public Encoder {
public:
    // Creates (or truncates) the file; nullptr with *error when it cannot.
    static std::unique_ptr<WavFileEncoder> open(const std::filesystem::path& path,
                                                const WaveFormat& format, SampleType input,
                                                std::string* error = nullptr);
    ~WavFileEncoder() override;

    bool write(const void* data, std::size_t bytes) override;
    bool isActive() const override { return fd_ >= 0 && !failed_; }
    void stop() override;
    const WaveFormat& format() const override { return format_; }

private:
    WavFileEncoder(int fd, const WaveFormat& format, SampleType input)
        : fd_(fd), format_(format), input_(input) {}
    bool writeAll(const char* data, std::size_t size);

    int fd_ = -1;
    WaveFormat format_;
    SampleType input_;
    std::uint64_t dataBytes_ = 0;
    bool failed_ = false;
    std::string buffer_;
};

// Writes a whole WAV file of `input` data atomically. False with *error on
// failure (the target is then unchanged).
bool writeWavFile(const std::filesystem::path& path, const WaveFormat& format, SampleType input,
                  const void* data, std::size_t bytes, std::string* error = nullptr);

} // namespace audio::encode
