/*
 * Finds rows by a typed query: the box text is lowered and split into a field letter and a term,
 * then the rows are tried one by one until the first hit, which is selected. Both directions parse
 * the query once and lower each row's value as they reach it.
 */
#include "playlist/Search.h"

#include "common/TextEncoding.h"
#include "playlist/Playlist.h"

#include <QChar>

namespace velmora::playlist {

std::string lowerUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c));
            ++pos;
            continue;
        }
        // Nothing else in this branch advances pos, so the loop depends on decodeUtf8At moving it
        // past the character.
        const char32_t cp = decodeUtf8At(text, pos);
        appendUtf8(out, char32_t(QChar::toLower(static_cast<char32_t>(cp))));
    }
    return out;
}

SearchQuery SearchQuery::parse(std::string_view boxText) {
    SearchQuery q;
    const std::string lower = lowerUtf8(boxText);
    if (lower.empty()) return q;
    const char first = lower.front();
    if (first == 'a' || first == 't' || first == 'n') q.field = first;
    // "nMoon" gives field 'n' and term "moon"; "a" alone gives an empty term.
    q.term = lower.substr(1);
    return q;
}

bool SearchQuery::matches(const Playlist& list, int row) const {
    // find("") succeeds at position 0 of every text, so without this test an empty term would
    // match each row.
    if (term.empty()) return false;
    std::string_view value;
    switch (field) {
    case 'a':
        value = list.GetEntryArtist(row);
        break;
    case 't':
        value = list.GetEntryTitle(row);
        break;
    case 'n':
        value = list.GetEntryFile(row);
        break;
    default:
        return false;
    }
    return lowerUtf8(value).find(term) != std::string::npos;
}

int SearchDown(Playlist& list, std::string_view boxText, int from, int to) {
    if (boxText.empty()) return -1;
    const SearchQuery q = SearchQuery::parse(boxText);
    if (!q.field || q.term.empty()) return -1;
    from = std::max(from, 0);
    // In an empty list this makes the upper bound -1 and the loop never runs.
    to = std::min(to, list.count() - 1);
    for (int i = from; i <= to; ++i) {
        if (q.matches(list, i)) {
            list.setSelected(i, true);
            return i;
        }
    }
    return -1;
}

int SearchUp(Playlist& list, std::string_view boxText, int from, int to) {
    if (boxText.empty()) return -1;
    const SearchQuery q = SearchQuery::parse(boxText);
    if (!q.field || q.term.empty()) return -1;
    // A start below row 0 stays there and ends the search at once with -1.
    from = std::min(from, list.count() - 1);
    to = std::max(to, 0);
    for (int i = from; i >= to; --i) {
        if (q.matches(list, i)) {
            list.setSelected(i, true);
            return i;
        }
    }
    return -1;
}

} // namespace velmora::playlist
