#pragma once
// FFmpeg reads a network stream through this: a custom AVIOContext whose
// read function takes bytes from a NetStream, waiting up to a time limit
// for each piece. The stream is not seekable.

#include "audio/net/NetStream.h"

#include <chrono>
#include <memory>
#include <string_view>

struct AVIOContext;

namespace audio::net {

// The FFmpeg input format to ask for by the answer's Content-Type ("mp3"
// for audio/mpeg, "aac", "ogg", "flac", "wav"), nullptr when it says nothing
// useful. A live stream joined in the middle of a frame probes badly (FFmpeg
// may read up to a megabyte first), so the engine passes this as the format.
const char* ffmpegFormatFor(std::string_view contentType);

class AvioReader {
public:
    // `stream` must outlive the reader. `waitMs` bounds each wait for data;
    // when it passes with nothing, FFmpeg gets an error (ETIMEDOUT) rather
    // than waiting on.
    AvioReader(NetStream& stream, int waitMs);
    ~AvioReader();
    AvioReader(const AvioReader&) = delete;
    AvioReader& operator=(const AvioReader&) = delete;

    // The context to put into AVFormatContext::pb (with
    // AVFMT_FLAG_CUSTOM_IO); nullptr if it could not be made.
    AVIOContext* context() const { return ctx_; }

    // No read waits past `deadline`; once it has passed, every read fails
    // (ETIMEDOUT) and timedOut() is true. time_point::max() = no deadline.
    void setDeadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
    bool timedOut() const { return timedOut_; }

private:
    static int readPacket(void* self, unsigned char* buf, int size);

    NetStream& stream_;
    int waitMs_;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    bool timedOut_ = false;
    AVIOContext* ctx_ = nullptr;
};

} // namespace audio::net
