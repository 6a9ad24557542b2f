/*
 * Names the FFmpeg format for a Content-Type and lends a NetStream to FFmpeg as an AVIOContext.
 * FFmpeg calls readPacket with the reader as its opaque pointer; each call takes what
 * NetStream::read yields within the wait and turns an empty result into an error code. The context
 * keeps the reader's address, so it must not be used once the reader is gone.
 */
#include "audio/net/AvioReader.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cctype>
#include <cerrno>
#include <string>

namespace audio::net {

namespace {
constexpr int kBufferSize = 32768;
}

const char* ffmpegFormatFor(std::string_view contentType) {
    // Parameters are cut off and case is ignored: "Audio/MPEG; x=1" becomes "audio/mpeg" and gives
    // "mp3".
    std::string type(contentType.substr(0, contentType.find(';')));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.pop_back();
    for (char& c : type)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (type == "audio/mpeg" || type == "audio/mp3" || type == "audio/mpeg3") return "mp3";
    if (type == "audio/aac" || type == "audio/aacp" || type == "audio/x-aac") return "aac";
    if (type == "application/ogg" || type == "audio/ogg" || type == "audio/vorbis") return "ogg";
    if (type == "audio/flac" || type == "audio/x-flac") return "flac";
    if (type == "audio/wav" || type == "audio/x-wav" || type == "audio/wave") return "wav";
    return nullptr;
}

AvioReader::AvioReader(NetStream& stream, int waitMs) : stream_(stream), waitMs_(waitMs) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return;
    ctx_ =
        avio_alloc_context(buffer, kBufferSize, 0, this, &AvioReader::readPacket, nullptr, nullptr);
    if (!ctx_) {
        av_free(buffer);
        return;
    }
    ctx_->seekable = 0;
}

AvioReader::~AvioReader() {
    if (ctx_) {
        // FFmpeg may have replaced the buffer since the constructor, so the one the context holds
        // now is freed.
        av_freep(&ctx_->buffer);
        avio_context_free(&ctx_);
    }
}

int AvioReader::readPacket(void* self, unsigned char* buf, int size) {
    auto* r = static_cast<AvioReader*>(self);
    if (size <= 0) return 0;
    int waitMs = r->waitMs_;
    if (r->deadline_ != std::chrono::steady_clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            r->deadline_ - std::chrono::steady_clock::now());
        // Less than a whole millisecond left is cut to 0 and counts as passed.
        if (left.count() <= 0) {
            r->timedOut_ = true;
            return AVERROR(ETIMEDOUT);
        }
        if (left.count() < waitMs) waitMs = int(left.count());
    }
    std::size_t n = r->stream_.read(buf, std::size_t(size), waitMs);
    if (n > 0) return int(n);
    if (r->stream_.ended()) return r->stream_.error() == NET_OK ? AVERROR_EOF : AVERROR(EIO);
    return AVERROR(ETIMEDOUT);
}

} // namespace audio::net
