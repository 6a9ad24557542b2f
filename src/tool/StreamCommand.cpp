// velmora-tool stream URL [--seconds S] [--proxy P]: opens a network stream
// as the radio tab does (station playlists resolved to their first stream)
// and prints the answer's status line, the station's name and bit rate, and
// the first stream title that comes by within S seconds, as JSON.

#include "audio/net/Icy.h"
#include "audio/net/NetStream.h"
#include "audio/net/Proxy.h"
#include "tool/Commands.h"
#include "tool/Json.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace velmora::tool {
namespace {

// The value of a "name:" header line, exact case, leading blanks dropped.
std::optional<std::string> headerValue(const std::vector<std::string>& lines,
                                       std::string_view name) {
    for (const std::string& line : lines) {
        if (line.compare(0, name.size(), name) != 0) continue;
        std::string value = line.substr(name.size());
        value.erase(0, value.find_first_not_of(" \t"));
        return value;
    }
    return std::nullopt;
}

int streamCommand(const Args& args) {
    std::string url;
    double seconds = 3.0;
    audio::net::NetOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--seconds" && i + 1 < args.size()) {
            char* end = nullptr;
            seconds = std::strtod(args[++i].c_str(), &end);
            if (*end != '\0' || !(seconds >= 0) || seconds > 3600) {
                std::fprintf(stderr, "velmora-tool stream: --seconds wants 0 ... 3600\n");
                return 2;
            }
        } else if (args[i] == "--proxy" && i + 1 < args.size()) {
            options.proxy = args[++i];
            if (!audio::net::Proxy::parse(*options.proxy)) {
                // The text may hold a password: it is not repeated.
                std::fprintf(stderr,
                             "velmora-tool stream: --proxy wants [user:pass@]server:port\n");
                return 2;
            }
        } else if (url.empty()) {
            url = args[i];
        } else {
            std::fprintf(stderr, "velmora-tool stream: unexpected argument %s\n", args[i].c_str());
            return 2;
        }
    }
    if (url.empty()) {
        std::fprintf(stderr, "usage: velmora-tool stream URL [--seconds S] [--proxy P]\n");
        return 2;
    }

    int error = 0;
    auto stream = audio::net::NetStream::open(url, options, nullptr, &error);
    if (!stream) {
        std::fprintf(stderr, "velmora-tool stream: cannot open %s (error code: %d)\n", url.c_str(),
                     error);
        return 1;
    }
    // Read for the given time, or until the first title or the end.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    char buf[16384];
    while (!stream->meta() && std::chrono::steady_clock::now() < deadline) {
        if (stream->read(buf, sizeof buf, 100) == 0 && stream->ended()) break;
    }
    // A body shorter than its Content-Length, broken chunking, a reset or a
    // stall: the stream ended with an error, which is no success.
    if (stream->ended() && stream->error() != audio::net::NET_OK) {
        std::fprintf(stderr, "velmora-tool stream: %s broke off (error code: %d)\n",
                     stream->effectiveUrl().c_str(), stream->error());
        return 1;
    }

    auto headers = stream->icyHeaders().value_or(stream->httpHeaders());
    JsonObject out;
    out.add("url", stream->effectiveUrl());
    out.add("status", stream->statusLine());
    auto addOptional = [&](std::string_view key, const std::optional<std::string>& value) {
        if (value)
            out.add(key, *value);
        else
            out.addNull(key);
    };
    addOptional("name", headerValue(headers, "icy-name:"));
    addOptional("bitrate", headerValue(headers, "icy-br:"));
    std::optional<std::string> title;
    if (auto meta = stream->meta()) title = audio::net::streamTitleOf(*meta);
    addOptional("title", title);
    out.add("contentType", stream->contentType());
    out.add("bytes", std::int64_t(stream->filePosition(audio::FilePosition::Download)));
    if (options.proxy) out.add("proxy", audio::net::Proxy::parse(*options.proxy)->display());
    std::printf("%s\n", out.str().c_str());
    return 0;
}

} // namespace

VELMORA_TOOL_COMMAND(stream,
                     "stream URL [--seconds S] [--proxy P]   status line, station name, bit rate "
                     "and title of a network stream",
                     streamCommand);

} // namespace velmora::tool
