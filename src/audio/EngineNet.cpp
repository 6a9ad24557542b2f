// Network streams: libcurl's download decoded by FFmpeg as a channel.

#include "audio/Channel.h"
#include "audio/Engine.h"
#include "audio/decoders/NetSource.h"

#include <algorithm>
#include <chrono>

namespace audio {

Handle Engine::streamCreateURL(const std::string& url, std::uint64_t offset, ChannelFlags flags,
                               DownloadProc proc, std::shared_ptr<const std::atomic<bool>> cancel) {
    if (!initialised_.load()) return fail(ErrorCode::Init), 0;
    if (offset != 0) return fail(ErrorCode::NotAvail), 0;
    // One limit for the whole open: a server that trickles its answer byte
    // by byte never trips the stall limit, so each step below gets only
    // what is left of it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(netOpenLimitMs_.load());
    net::NetOptions options;
    options.deadline = deadline;
    options.cancel = cancel;
    const auto cancelled = [&cancel] { return cancel && cancel->load(); };
    {
        std::lock_guard lock(tableMutex_);
        options.proxy = proxy_;
    }
    options.playlist = int(netPlaylist_.load());
    net::DownloadCallback callback;
    if (proc) {
        // The status line comes with length 0 and text; only ChannelFlags::StreamStatus
        // asks for it.
        const bool status = any(flags & ChannelFlags::StreamStatus);
        callback = [proc = std::move(proc), status](const char* data, std::size_t length) {
            if (data && length == 0 && !status) return;
            proc(data, std::uint32_t(length));
        };
    }
    int netError = net::NET_ERROR_FILEOPEN;
    auto stream = net::NetStream::open(url, options, std::move(callback), &netError);
    if (!stream)
        return fail(netError != net::NET_OK ? ErrorCode(netError) : ErrorCode::FileOpen), 0;
    if (cancelled()) return fail(ErrorCode::OpenCancelled), 0;
    // ConfigOption::NetPrebuf: the share of the buffer to have before the sound
    // starts (the channel is STALLED meanwhile; nobody waits).
    const std::uint64_t prebuffer = stream->filePosition(FilePosition::End) *
                                    std::min<std::uint32_t>(netPrebuf_.load(), 100) / 100;
    ErrorCode error = ErrorCode::FileOpen;
    // FFmpeg finds the format reading from the download: a cancel ends the
    // download, so its reads end too.
    std::unique_ptr<NetSource> source =
        openNetSource(std::move(stream), prebuffer, error, deadline);
    if (cancelled()) return fail(ErrorCode::OpenCancelled), 0;
    if (!source) return fail(error), 0;
    source->stream().endOpen();
    return finishCreate(std::move(source), flags & ~ChannelFlags::StreamStatus, false,
                        ChannelType::Stream, "net");
}

std::uint64_t Engine::streamGetFilePosition(Handle handle, FilePosition mode) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return kBadPosition;
    if (mode != FilePosition::Current && mode != FilePosition::Download &&
        mode != FilePosition::End && mode != FilePosition::Connected &&
        mode != FilePosition::Buffer)
        return fail(ErrorCode::IllParam), kBadPosition;
    // A tempo stream over a network stream answers for its download.
    std::shared_ptr<Channel> owner =
        channel->ctype == ChannelType::StreamTempo && channel->sourceChannel
            ? channel->sourceChannel
            : channel;
    std::lock_guard lock(owner->mutex);
    auto* net = dynamic_cast<NetSource*>(owner->source.get());
    if (!net) return fail(ErrorCode::NotFile), kBadPosition;
    ok();
    return net->stream().filePosition(mode);
}

} // namespace audio
