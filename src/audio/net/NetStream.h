#pragma once
// The download of a network stream for the engine: libcurl on a thread of
// its own fills a buffer; the engine takes the sound bytes out with a
// blocking read that has a time limit (and hands them to FFmpeg through
// AvioReader).
//
// Safety and bounds: only http and https (redirects too, at most
// `maxRedirects`), TLS certificates and host names verified, a limit on the
// wait for the answer's headers and on a stall of the data, so a dead, slow
// or lying server ends in an error code and never holds a caller beyond
// those limits. The proxy's credentials go to libcurl only.
//
// Threads: open() blocks the caller until the headers arrive or it fails.
// The download callback runs on the stream's own thread: first the status
// line of the final answer as text with length 0 (its header lines too when
// `passHeaderLines` is set; they are always in httpHeaders()), then the
// sound bytes as they arrive (metadata taken out), last nullptr with length
// 0 when the download ends. Every other method is thread-safe.

#include "audio/EngineTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace audio::net {

// Error codes as the engine reports them.
inline constexpr int NET_OK = 0;
inline constexpr int NET_ERROR_FILEOPEN = 2;     // refused, HTTP error, broke off early
inline constexpr int NET_ERROR_SSL = 10;         // TLS failed or the certificate did not verify
inline constexpr int NET_ERROR_NONET = 32;       // no connection through the proxy / bad proxy
inline constexpr int NET_ERROR_TIMEOUT = 40;     // no answer or no data within the limits
inline constexpr int NET_ERROR_FILEFORM = 41;    // a playlist without a usable stream
inline constexpr int NET_ERROR_CANCELLED = 2001; // NetOptions::cancel was set during the open

struct NetOptions {
    // "[user:pass@]server:port"; nullopt = a direct connection (also ignoring
    // any proxy variables of the environment).
    std::optional<std::string> proxy;
    // 0 = open addresses as they are; 1 or 2 = a ".pls" or ".m3u" address
    // (or an answer that is a playlist) opens its first stream instead.
    int playlist = 1;
    int connectTimeoutMs = 5000; // until the answer's headers
    int stallTimeoutMs = 5000;   // no data for this long while there is room
    std::size_t bufferBytes = 256 * 1024;
    int maxRedirects = 10;
    bool icyMetadata = true; // ask for inline metadata
    std::string caFile;      // extra certificate bundle; empty = the system's
    std::string userAgent = "Velmora/1.2";
    std::size_t maxPlaylistBytes = 64 * 1024;
    bool passHeaderLines = false;
    // The whole open (the answer's headers, a playlist and its stream's
    // headers) is over by then, however slowly the server sends; past it
    // open() fails with NET_ERROR_TIMEOUT. max() = only the limits above.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // Set by another thread to give the open up: open() then ends within
    // one poll of the download (50 ms) with NET_ERROR_CANCELLED, however
    // slowly the server sends. It is heard until endOpen(): afterwards the
    // download goes on whatever the flag says.
    std::shared_ptr<const std::atomic<bool>> cancel;
};

using DownloadCallback = std::function<void(const char* data, std::size_t length)>;

class NetStream {
public:
    // nullptr with *error set when the stream cannot be opened.
    static std::unique_ptr<NetStream> open(const std::string& url, const NetOptions& options,
                                           DownloadCallback callback, int* error);
    ~NetStream();
    NetStream(const NetStream&) = delete;
    NetStream& operator=(const NetStream&) = delete;

    // Waits up to timeoutMs for sound bytes; returns how many were copied.
    // 0 means the download has ended (see ended(), error()) or the time ran
    // out with nothing to give.
    std::size_t read(void* out, std::size_t size, int timeoutMs);
    bool ended() const;
    // NET_OK while running or after a complete download; the reason after a
    // failed one.
    int error() const;
    // Ends the download (read() then returns what is buffered, then 0).
    void stop();
    // The open this stream belongs to is over: NetOptions::cancel is no
    // longer heard. Until then a set flag ends the download (error()
    // NET_ERROR_CANCELLED), so reads made while opening end too.
    void endOpen();
    bool cancelled() const;

    // CURRENT: sound bytes read so far; DOWNLOAD: sound bytes received so
    // far; END: the announced length, or for a stream without one the
    // buffer's size; BUFFER: bytes waiting; CONNECTED: 1 while downloading.
    std::uint64_t filePosition(FilePosition mode) const;
    std::optional<std::uint64_t> contentLength() const;

    std::string statusLine() const;
    // The final answer's status line and header lines.
    std::vector<std::string> httpHeaders() const;
    // The same for an answer of a Shoutcast server ("ICY 200 OK"); nullopt
    // for a plain HTTP answer.
    std::optional<std::vector<std::string>> icyHeaders() const;
    // The latest inline metadata block ("StreamTitle='...';..."), nullopt
    // before the first.
    std::optional<std::string> meta() const;
    std::string contentType() const;
    // The address finally opened (after playlist and redirects).
    std::string effectiveUrl() const;

    // A list of texts as one run of zero-terminated strings ended by an
    // empty one (the form the engine's tag calls give).
    static std::string tagList(const std::vector<std::string>& lines);

private:
    struct Impl;
    explicit NetStream(std::unique_ptr<Impl> impl);
    static std::unique_ptr<Impl> startDownload(const std::string& url, const NetOptions& options,
                                               DownloadCallback callback, int* error);
    std::unique_ptr<Impl> impl_;
};

} // namespace audio::net
