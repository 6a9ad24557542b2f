// Feeds arbitrary bytes to the parsers of what a radio server sends: inline
// metadata blocks (and the StreamTitle rule), the stream demuxer that takes
// them out of the sound, station playlists and the proxy setting.

#include "audio/net/Icy.h"
#include "audio/net/Playlist.h"
#include "audio/net/Proxy.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const auto& [key, value] : audio::net::parseIcyMetadata(text))
        if (key.empty() || key.size() > size || value.size() > size) __builtin_trap();
    if (auto title = audio::net::streamTitleOf(text))
        if (title->size() > size) __builtin_trap();

    // The first byte chooses the metadata interval and the piece size.
    if (size > 0) {
        const std::size_t metaint = data[0] % 64;
        const std::size_t piece = 1 + data[0] / 64;
        std::size_t total = 0;
        audio::net::IcyDemuxer demuxer(
            metaint, [&](const char*, std::size_t n) { total += n; },
            [&](std::string_view block) { total += block.size() + 1; });
        for (std::size_t at = 1; at < size; at += piece)
            demuxer.feed(text.data() + at, std::min(piece, size - at));
    }

    (void)audio::net::firstPlaylistStream(text, "http://example.org/list.pls");
    (void)audio::net::isPlaylistAddress(text, text);
    (void)audio::net::Proxy::parse(text);
    return 0;
}
