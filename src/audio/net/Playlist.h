#pragma once
// Station playlists (".pls", ".m3u") given as a stream address: the first
// stream they list is opened in their place.

#include <optional>
#include <string>
#include <string_view>

namespace audio::net {

// True when the address's path ends in ".pls", ".m3u" or ".m3u8" (any case,
// before a query), or the server called its answer a playlist.
bool isPlaylistAddress(std::string_view url, std::string_view contentType = {});

// The first stream address of a PLS or M3U text: the File entry with the
// lowest number, or the first line of an M3U that is not a comment. A
// relative address is taken relative to `base`. Only http and https
// addresses are returned: a downloaded list never makes the player open a
// local file or another kind of address. nullopt when there is none.
std::optional<std::string> firstPlaylistStream(std::string_view text, std::string_view base);

} // namespace audio::net
