#pragma once
// A channel's data encoded by lame (MP3) or oggenc (Ogg Vorbis) into a file
// that replaces its target only when whole: what the converter tab and
// velmora-tool convert use for their MP3 and Ogg output.
//
// The encoder writes a temporary file of our own beside the target, made by
// AtomicFileWriter (".NAME.velmora-XXXXXX", created with O_EXCL, locked while
// this writer lives; one left by a killed run carries no lock and is removed
// by the next writer of the same target). finish() puts it in place only
// when the encoder took all the data and exited with status 0, the file
// holds the whole stream (StreamCheck.h: the encoders do not notice a
// failed last write), and it has been flushed to disk; then it renames it
// over the target, with the target's permission bits. On any failure, on
// abandon() and in the destructor the temporary goes and the target stays
// as it was; a killed run leaves only its temporary, never a partial file
// under the target's name.
//
// Threads: one caller thread (the one that reads the channel's data).

#include "audio/Engine.h"
#include "audio/encode/StreamCheck.h"
#include "common/AtomicFile.h"

#include <filesystem>
#include <string>

namespace audio {

class EncodedFileWriter {
public:
    enum class Started { Yes, CannotWrite, CannotStartEncoder };

    EncodedFileWriter(Engine& engine, std::filesystem::path target, encode::StreamKind kind);
    ~EncodedFileWriter(); // abandon() unless finish() succeeded
    EncodedFileWriter(const EncodedFileWriter&) = delete;
    EncodedFileWriter& operator=(const EncodedFileWriter&) = delete;

    // Checks that the target may be replaced, makes the temporary and starts
    // the encoder on `channel` (a decoding channel: it is fed what
    // channelGetData reads). Anything but Yes comes with error().
    Started start(Handle channel, encode::EncodeFlags flags = encode::EncodeFlags::None);
    // Whether the encoder still takes data (false once it has quit or failed).
    bool active();
    // Ends the encoder's input, waits for it and puts the file in place (see
    // above). False with error() naming the target and the reason.
    bool finish();
    // Stops the encoder and removes the temporary; the target is untouched.
    void abandon();

    const std::string& error() const { return error_; }
    // The encoder's command line (for messages), once started.
    const std::string& commandLine() const { return line_; }
    // The temporary the encoder writes (empty before start()).
    const std::filesystem::path& temporaryPath() const { return temp_.temporaryPath(); }

private:
    bool fail(const std::string& why);

    Engine& engine_;
    std::filesystem::path target_;
    encode::StreamKind kind_;
    velmora::AtomicFileWriter temp_;
    Handle encoder_ = 0;
    std::string line_;
    std::string error_;
};

// The command line of the encoder program for a file: "lame --quiet
// --alt-preset standard - FILE" or "oggenc -Q -o FILE -", the file given as
// one word (it may hold blanks and quotes). A name starting with "-" gets
// "./" in front, so it never reads as an option.
std::string encoderCommandLine(encode::StreamKind kind, const std::filesystem::path& file);

} // namespace audio
