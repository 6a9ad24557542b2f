#pragma once
// Writes a WAV file from float frames: PCM 8, 16 or 24 bit, or 32-bit float.
//
// The file is replaced safely: everything goes to a temporary file beside
// the target (AtomicFileWriter), and finish() writes the header's sizes,
// flushes to disk and renames it over the target. A writer that fails or is
// destroyed unfinished leaves the old file (or none) and removes its
// temporary, so a half-written WAV never appears under the target's name.
//
// Speed: data is handed to the system in large writes, and write-back to the
// disk is started every few megabytes while the caller decodes on, so the
// final flush has little left to wait for.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace velmora {
class AtomicFileWriter;
}

namespace audio {

class WavWriter {
public:
    WavWriter();
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // bits: 8, 16, 24 (integer PCM) or 32 (float). False when the target may
    // not be replaced (read-only, a folder) or no temporary can be made.
    bool open(const std::string& path, std::uint32_t rate, std::uint32_t channels,
              std::uint32_t bits);
    bool write(const float* frames, std::size_t count);
    // 16-bit files only: interleaved little-endian samples written as they are.
    bool write16(const std::int16_t* samples, std::size_t count);
    // Writes the sizes, flushes and puts the file in place.
    bool finish();
    std::uint64_t framesWritten() const { return frames_; }
    // Why open(), a write or finish() failed (names the file).
    const std::string& error() const { return error_; }

private:
    std::array<unsigned char, 44> header(std::uint64_t dataBytes) const;
    bool put(const void* data, std::size_t size, std::size_t frames);
    bool flush();
    void startWriteBack();
    void close();

    std::unique_ptr<velmora::AtomicFileWriter> out_;
    int tempFd_ = -1; // a second handle on the temporary: header and write-back
    std::uint32_t rate_ = 0, channels_ = 0, bits_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t fileBytes_ = 0;     // handed to the system so far
    std::uint64_t writeBackFrom_ = 0; // write-back started up to here
    bool failed_ = false;
    std::string error_;
    std::vector<unsigned char> pending_; // not yet handed to the system
    std::size_t pendingBytes_ = 0;
    std::vector<unsigned char> bytes_; // conversion buffer, reused
};

} // namespace audio
