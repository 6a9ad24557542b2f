// Network streams: libcurl's download decoded by FFmpeg as a channel.

#include "audio/Channel.h"
#include "audio/Engine.h"
#include "audio/decoders/NetSource.h"

#include <algorithm>
#include <chrono>

namespace audio {

Handle Engine::streamCreateURL(const std::string& url, std::uint64_t offset, std::uint32_t flags,
                               DownloadProc proc) {
    if (!initialised_.load()) return fail(ERROR_INIT), 0;
    if (offset != 0) return fail(ERROR_NOTAVAIL), 0;
    // One limit for the whole open: a server that trickles its answer byte
    // by byte never trips the stall limit, so each step below gets only
    // what is left of it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(netOpenLimitMs_.load());
    net::NetOptions options;
    options.deadline = deadline;
    {
        std::lock_guard lock(tableMutex_);
        options.proxy = proxy_;
    }
    options.playlist = int(netPlaylist_.load());
    net::DownloadCallback callback;
    if (proc) {
        // The status line comes with length 0 and text; only STREAM_STATUS
        // asks for it.
        const bool status = (flags & STREAM_STATUS) != 0;
        callback = [proc = std::move(proc), status](const char* data, std::size_t length) {
            if (data && length == 0 && !status) return;
            proc(data, std::uint32_t(length));
        };
    }
    int error = ERROR_FILEOPEN;
    auto stream = net::NetStream::open(url, options, std::move(callback), &error);
    if (!stream) return fail(error != 0 ? error : ERROR_FILEOPEN), 0;
    // CONFIG_NET_PREBUF: the share of the buffer to have before the sound
    // starts (the channel is STALLED meanwhile; nobody waits).
    const std::uint64_t prebuffer = stream->filePosition(net::FILEPOS_END) *
                                    std::min<std::uint32_t>(netPrebuf_.load(), 100) / 100;
    std::unique_ptr<NetSource> source =
        openNetSource(std::move(stream), prebuffer, error, deadline);
    if (!source) return fail(error), 0;
    return finishCreate(std::move(source), flags & ~STREAM_STATUS, false, CTYPE_STREAM, "net");
}

std::uint64_t Engine::streamGetFilePosition(Handle handle, std::uint32_t mode) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return kBadPosition;
    if (mode != net::FILEPOS_CURRENT && mode != net::FILEPOS_DOWNLOAD && mode != net::FILEPOS_END &&
        mode != net::FILEPOS_CONNECTED && mode != net::FILEPOS_BUFFER)
        return fail(ERROR_ILLPARAM), kBadPosition;
    std::lock_guard lock(channel->mutex);
    auto* net = dynamic_cast<NetSource*>(channel->source.get());
    if (!net) return fail(ERROR_NOTFILE), kBadPosition;
    ok();
    return net->stream().filePosition(mode);
}

} // namespace audio
