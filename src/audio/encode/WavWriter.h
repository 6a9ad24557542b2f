#pragma once
// Our one WAV writer, for every wave format of WaveFormat.h (PCM 8, 16, 24
// and 32-bit, 32-bit float, A-law, mu-law) from 16-bit or float data.
//
// Streamed (a recording, an encoder on a channel): the file is created at
// once and written as the data arrives, so a recording that is cut short
// still leaves its sound on disk. Its header carries the sizes 0xFFFFFFFF
// ("to the end of the file") until finish() writes the real ones, so a file
// left by a crash still reads to its end. When a write fails (the disk is
// full), the writer stops taking data, and finish() keeps the whole frames
// that reached the disk and writes their sizes into the header: the file is
// a correct WAV of the sound kept, though finish() reports the failure.
//
// Replace (a conversion): everything goes to a temporary file beside the
// target (AtomicFileWriter), and finish() writes the sizes, flushes to disk
// and renames it over the target. A writer that fails or is destroyed
// unfinished leaves the old file (or none) and removes its temporary, so a
// half-written WAV never appears under the target's name. Data is handed to
// the system in large writes.
//
// Both start write-back to the disk every few megabytes while the caller goes
// on, so the final flush has little left to wait for.
//
// Whole (writeWavFile): for sound that is complete in memory, written through
// AtomicFileWriter so the target is either the old file or the whole new one.

#include "audio/encode/Encoder.h"
#include "audio/encode/WaveFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace velmora {
class AtomicFileWriter;
}

namespace audio::encode {

class WavFileEncoder final : public Encoder {
public:
    enum class Mode { Streamed, Replace };

    // Creates the file (Streamed: created or truncated at once; Replace: a
    // temporary beside it, after checking that the target may be replaced).
    // nullptr with *error (naming the file) when it cannot.
    static std::unique_ptr<WavFileEncoder> open(const std::filesystem::path& path,
                                                const WaveFormat& format, SampleType input,
                                                std::string* error = nullptr,
                                                Mode mode = Mode::Streamed);
    // Streamed: finishes the file. Replace: an unfinished file is abandoned.
    ~WavFileEncoder() override;
    WavFileEncoder(const WavFileEncoder&) = delete;
    WavFileEncoder& operator=(const WavFileEncoder&) = delete;

    bool write(const void* data, std::size_t bytes) override;
    bool isActive() const override { return fd_ >= 0 && !failed_; }
    // finish(), for callers that learn of failures through isActive().
    void stop() override;
    const WaveFormat& format() const override { return format_; }
    // The reason of the first failure without the file's name, as the system
    // gives it ("No space left on device").
    std::string failure() const override;

    // Pads the data to an even size, writes the sizes, flushes, and (Replace)
    // puts the file in place. True when the whole file is on disk under its
    // name; false with error() otherwise. Later calls give the same answer.
    bool finish();
    // Why open(), a write or finish() failed (names the file).
    const std::string& error() const { return error_; }

private:
    WavFileEncoder(const std::filesystem::path& path, const WaveFormat& format, SampleType input,
                   Mode mode);
    bool start();
    bool fail(const std::string& what);
    bool writeAll(const char* data, std::size_t size);
    bool flushPending();
    void startWriteBack();
    void keepWritten();

    std::filesystem::path path_;
    WaveFormat format_;
    SampleType input_;
    Mode mode_;
    std::unique_ptr<velmora::AtomicFileWriter> replace_; // Replace only
    int fd_ = -1; // the file (Streamed) or a second handle on the temporary (Replace)
    std::uint64_t dataBytes_ = 0;
    std::uint64_t fileBytes_ = 0;     // handed to the system so far
    std::uint64_t writeBackFrom_ = 0; // write-back started up to here
    bool failed_ = false;
    bool finished_ = false;
    bool finishedWell_ = false;
    std::string error_;
    std::string cause_;  // error_ without the file's name
    std::string buffer_; // converted data: written at once (Streamed) or when large (Replace)
};

// Writes a whole WAV file of `input` data atomically. False with *error on
// failure (the target is then unchanged).
bool writeWavFile(const std::filesystem::path& path, const WaveFormat& format, SampleType input,
                  const void* data, std::size_t bytes, std::string* error = nullptr);

} // namespace audio::encode
