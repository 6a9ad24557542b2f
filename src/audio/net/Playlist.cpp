/*
 * Decides whether an address or an answer is a playlist, and picks one stream address out of a
 * list's text. The picker walks the text line by line, gathers PLS entries and plain M3U lines
 * side by side, and chooses between them only at the end. Each candidate passes through the same
 * libcurl URL check, which makes it absolute and drops schemes other than http and https. Nothing
 * is kept between calls.
 */
#include "audio/net/Playlist.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace audio::net {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Resolves `ref` against `base` and keeps it only when it is http(s).
std::optional<std::string> webAddress(std::string_view ref, std::string_view base) {
    CURLU* u = curl_url();
    if (!u) return std::nullopt;
    std::optional<std::string> result;
    std::string b(base), r(ref);
    bool ok = true;
    // With the base set first, the second set resolves a relative reference against it:
    // /dir/list.m3u and live.mp3 give /dir/live.mp3. With an empty base a relative reference
    // fails.
    if (!b.empty() && curl_url_set(u, CURLUPART_URL, b.c_str(), 0) != CURLUE_OK) ok = false;
    if (ok && curl_url_set(u, CURLUPART_URL, r.c_str(), 0) != CURLUE_OK) ok = false;
    char* scheme = nullptr;
    char* full = nullptr;
    if (ok && curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) {
        std::string s = lower(scheme);
        if (s == "http" || s == "https") result = std::string(full);
    }
    // Either pointer may still be null after a failed step, which curl_free accepts.
    curl_free(scheme);
    curl_free(full);
    curl_url_cleanup(u);
    return result;
}

} // namespace

bool isPlaylistAddress(std::string_view url, std::string_view contentType) {
    // Cutting at "?" or "#" first keeps a query from hiding the ending: /a.PLS?x=1 is tested as
    // /a.pls.
    std::string path = lower(url.substr(0, url.find_first_of("?#")));
    if (endsWith(path, ".pls") || endsWith(path, ".m3u") || endsWith(path, ".m3u8")) return true;
    std::string type = lower(trim(contentType.substr(0, contentType.find(';'))));
    return type == "audio/x-scpls" || type == "audio/x-mpegurl" || type == "audio/mpegurl" ||
           type == "application/pls+xml" || type == "application/vnd.apple.mpegurl";
}

std::optional<std::string> firstPlaylistStream(std::string_view text, std::string_view base) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool pls = false;
    long bestNumber = LONG_MAX;
    std::string bestPls;
    std::optional<std::string> firstM3u;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty()) continue;
        if (lower(line) == "[playlist]") {
            pls = true;
            continue;
        }
        std::string head = lower(line.substr(0, 4));
        std::size_t eq = line.find('=');
        if (head == "file" && eq != std::string_view::npos) {
            pls = true;
            long number = 0;
            bool digits = eq > 4;
            for (std::size_t i = 4; i < eq; ++i) {
                char c = line[i];
                // The bound is tested before multiplying, so number stays at or below 1000000009
                // and fits a 32-bit long.
                if (c < '0' || c > '9' || number > 100000000) {
                    digits = false;
                    break;
                }
                number = number * 10 + (c - '0');
            }
            // The number is taken only once its address passes, so a refused File1 leaves File2 to
            // win; of two equal numbers the first stays.
            if (digits && number < bestNumber) {
                if (auto a = webAddress(trim(line.substr(eq + 1)), base)) {
                    bestNumber = number;
                    bestPls = *a;
                }
            }
            continue;
        }
        // A refused address leaves firstM3u empty, so the next line gets its turn.
        if (line.front() == '#' || pls || firstM3u) continue;
        firstM3u = webAddress(line, base);
    }
    if (!bestPls.empty()) return bestPls;
    if (!pls) return firstM3u;
    return std::nullopt;
}

} // namespace audio::net
