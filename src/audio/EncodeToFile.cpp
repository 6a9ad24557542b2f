/*
 * Runs an encoder program on a channel into a temporary file, which replaces the target only after
 * the encoder ended well and its output proved a whole stream. The order is start(), reading the
 * channel while active() holds, then finish(). An encoder_ of 0 means none is running, and
 * abandon() may be repeated.
 */
#include "audio/EncodeToFile.h"

#include "audio/encode/ShellWords.h"

#include <cerrno>
#include <cstring>

namespace audio {
namespace {

std::string quoted(const std::filesystem::path& path) {
    std::string out(1, '"');
    out.append(path.string()).push_back('"');
    return out;
}

} // namespace

std::string encoderCommandLine(encode::StreamKind kind, const std::filesystem::path& file) {
    std::string path = file.string();
    if (!path.empty() && path[0] == '-') path.insert(0, "./");
    const std::string word = encode::quoteShellWord(path);
    return kind == encode::StreamKind::Mp3 ? "lame --quiet --alt-preset standard - " + word
                                           : "oggenc -Q -o " + word + " -";
}

// temp_ is built from target_, as the parameter has been moved from by then; target_ must stay
// declared before temp_.
EncodedFileWriter::EncodedFileWriter(Engine& engine, std::filesystem::path target,
                                     encode::StreamKind kind)
    : engine_(engine), target_(std::move(target)), kind_(kind), temp_(target_) {}

EncodedFileWriter::~EncodedFileWriter() {
    abandon();
}

bool EncodedFileWriter::fail(const std::string& why) {
    // The first reason stays, so finish() after a failed start() still reports why the start
    // failed.
    if (error_.empty()) error_ = why;
    abandon();
    return false;
}

EncodedFileWriter::Started EncodedFileWriter::start(Handle channel, encode::EncodeFlags flags) {
    abandon();
    error_.clear();
    if (!temp_.open()) {
        error_ = temp_.error();
        return Started::CannotWrite;
    }
    line_ = encoderCommandLine(kind_, temp_.temporaryPath());
    encoder_ = engine_.encodeStart(channel, line_, flags);
    if (encoder_ == 0) {
        fail("the encoder did not start: " + line_);
        return Started::CannotStartEncoder;
    }
    return Started::Yes;
}

bool EncodedFileWriter::active() {
    return encoder_ != 0 && engine_.encodeIsActive(encoder_) == ActiveState::Playing;
}

bool EncodedFileWriter::finish() {
    if (encoder_ == 0) return fail(quoted(target_) + ": nothing was encoded");
    // A full disk is what a failed write of the encoder most likely met; it
    // is named, since the encoders only say that they failed.
    auto cause = [this](std::string why) {
        // This runs while fail()'s argument is built, before fail() abandons the temporary whose
        // path it needs.
        if (encode::fileSystemFull(temp_.temporaryPath()))
            why += std::string(": ") + std::strerror(ENOSPC);
        return "Cannot write " + quoted(target_) + ": " + why;
    };
    std::string why;
    const bool ended = engine_.encodeFinish(encoder_, &why);
    // encodeFinish frees the encoder on either result; clearing the handle keeps abandon() from
    // stopping it a second time.
    encoder_ = 0;
    if (!ended) return fail(cause(why));
    if (!encode::isWholeStream(temp_.temporaryPath(), kind_, &why))
        return fail(cause("the encoder's output is incomplete (" + why + ")"));
    if (!temp_.commit()) return fail(temp_.error());
    return true;
}

void EncodedFileWriter::abandon() {
    if (encoder_ != 0) {
        // The encoder ends before its output file is dropped below.
        engine_.encodeStop(encoder_);
        encoder_ = 0;
    }
    temp_.abandon();
}

} // namespace audio
