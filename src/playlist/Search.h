#pragma once
// The search box: the query's first character chooses the field ("a" artist,
// "t" title, "n" the whole path), the rest is the text to look for. Both are
// compared in lower case; a row matches when its field contains the term. An
// empty term, or any other first character, matches nothing.

#include <string>
#include <string_view>

namespace velmora::playlist {

class Playlist;

// Unicode lower case of a UTF-8 text.
std::string lowerUtf8(std::string_view text);

struct SearchQuery {
    char field = 0; // 'a', 't', 'n', or 0 for none
    std::string term;

    static SearchQuery parse(std::string_view boxText);
    bool matches(const Playlist& list, int row) const;
};

// The first matching row from `from` up to `to` (inclusive), or -1. A hit is
// added to the selection (others stay selected); the focused row is not moved.
int SearchDown(Playlist& list, std::string_view boxText, int from, int to);
// The same from `from` down to `to`.
int SearchUp(Playlist& list, std::string_view boxText, int from, int to);

} // namespace velmora::playlist
