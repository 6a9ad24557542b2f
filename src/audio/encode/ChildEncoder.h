#pragma once
// An outside encoder program run as a child process and fed a WAV stream
// (header, then the converted sample data) on its standard input.
//
// The command line is split into words as a shell would split it
// (ShellWords.h) and the program is started with posix_spawn and that
// argument vector: no shell is ever run, nothing is expanded. The program is
// looked for in the program's own folder, then on PATH (".exe" dropped).
//
// The header's sizes are 0xFFFFFFFF: the length is not known while the data
// flows, and encoders (lame, oggenc) then read to the end of their input.

#include "audio/encode/Encoder.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace audio::encode {

class ChildEncoder final : public Encoder {
public:
    struct Options {
        // Looked in before PATH; empty = the running executable's folder.
        std::filesystem::path ownFolder;
        // The child's working folder (where bare output names land); empty =
        // the caller's.
        std::filesystem::path workingFolder;
        // Receives what the child writes on its standard output (on a thread
        // of the encoder's own). Without it the output is discarded.
        std::function<void(const void* data, std::size_t bytes)> output;
        // The child's standard error: discarded unless this is set.
        bool showErrors = false;
        // A child that takes no data for this long is taken as hung: write()
        // fails and stop() ends it.
        int stallMilliseconds = 10000;
    };

    // nullptr with *error when the command line is malformed, the program is
    // not found or cannot be started.
    static std::unique_ptr<ChildEncoder> start(std::string_view commandLine,
                                               const WaveFormat& format, SampleType input,
                                               const Options& options,
                                               std::string* error = nullptr);
    ~ChildEncoder() override;

    bool write(const void* data, std::size_t bytes) override;
    // False once the child has ended (or a write to it failed).
    bool isActive() const override;
    // Closes the child's input so it finishes its file, then waits for it
    // (ending it after `stallMilliseconds` more). Safe to call twice.
    void stop() override;
    const WaveFormat& format() const override { return format_; }

    // The child's exit status once it has ended (as waitpid gives it), -1
    // before.
    int exitStatus() const;
    // After stop(): empty when the child took all the data and exited with
    // status 0. Before: empty while it takes data.
    std::string failure() const override;

private:
    ChildEncoder(const WaveFormat& format, SampleType input) : format_(format), input_(input) {}
    bool writeAll(const char* data, std::size_t size);
    bool reap(bool wait) const;

    WaveFormat format_;
    SampleType input_;
    int stall_ = 10000;
    std::string program_;  // the program's name, for failure()
    bool stalled_ = false; // stopped taking data, or ended by stop()
    pid_t pid_ = -1;
    int stdin_ = -1;
    bool failed_ = false;
    mutable std::mutex mutex_; // guards reaping
    mutable bool exited_ = false;
    mutable int status_ = -1;
    std::thread reader_;
    std::string buffer_;
};

} // namespace audio::encode
