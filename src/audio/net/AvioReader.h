#pragma once
// FFmpeg reads a network stream through this: a custom AVIOContext whose
// read function takes bytes from a NetStream, waiting up to a time limit
// for each piece. The stream is not seekable.

#include "audio/net/NetStream.h"

#include <memory>

struct AVIOContext;

namespace audio::net {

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

private:
    static int readPacket(void* self, unsigned char* buf, int size);

    NetStream& stream_;
    int waitMs_;
    AVIOContext* ctx_ = nullptr;
};

} // namespace audio::net
