#pragma once
// A network stream decoded by FFmpeg: the download (net::NetStream, libcurl
// on its own thread) is read through a custom AVIOContext (net::AvioReader).
//
// read() never waits for the network: while fewer than kLowWater bytes are
// buffered and the download goes on, it gives what it has decoded and says
// it is waiting(), so the channel stalls instead of the update thread
// blocking. Opening (probing the format) happens on the caller's thread and
// may wait, each read bounded by the stream's stall limit.

#include "audio/Source.h"
#include "audio/net/NetStream.h"

#include <chrono>
#include <memory>

namespace audio {

class NetSource : public Source {
public:
    static constexpr std::uint64_t kLowWater = 8192;
    virtual net::NetStream& stream() = 0;
};

// Takes the opened stream; the sound starts once `prebufferBytes` are
// buffered (or the download has ended). nullptr with error (ErrorCode::FileForm, ErrorCode::Codec,
// ErrorCode::Format, ErrorCode::Mem, or the stream's own) when no sound decodes, and
// ErrorCode::Timeout when finding the format is not done by `deadline`.
std::unique_ptr<NetSource> openNetSource(
    std::unique_ptr<net::NetStream> stream, std::uint64_t prebufferBytes, ErrorCode& error,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

} // namespace audio
