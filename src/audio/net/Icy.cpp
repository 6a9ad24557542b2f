/*
 * Takes ICY metadata apart at two levels. IcyDemuxer::feed is a state machine that keeps its state
 * and the bytes left between calls; it passes sound on at once but collects a metadata block until
 * it is whole. parseIcyMetadata and streamTitleOf read the text of a block and keep no state.
 * Their rules for the end of a quoted value differ, so they can disagree about one title.
 */
#include "audio/net/Icy.h"

#include <algorithm>
#include <cctype>

namespace audio::net {

namespace {

bool isKeyChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// True when `rest` is empty (or only padding) or starts with "Key=".
bool atFieldStart(std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && rest[i] == '\0')
        ++i;
    if (i == rest.size()) return true;
    std::size_t k = i;
    while (k < rest.size() && isKeyChar(rest[k]))
        ++k;
    return k > i && k < rest.size() && rest[k] == '=';
}

} // namespace

std::vector<std::pair<std::string, std::string>> parseIcyMetadata(std::string_view block) {
    std::vector<std::pair<std::string, std::string>> fields;
    while (!block.empty() && block.back() == '\0')
        block.remove_suffix(1);
    std::size_t at = 0;
    while (at < block.size()) {
        std::size_t eq = at;
        while (eq < block.size() && isKeyChar(block[eq]))
            ++eq;
        if (eq == at || eq >= block.size() || block[eq] != '=') break;
        std::string key(block.substr(at, eq - at));
        std::size_t v = eq + 1;
        if (v < block.size() && block[v] == '\'') {
            // Quoted: the value ends at a "';" that starts the next field.
            std::size_t end = std::string_view::npos;
            for (std::size_t q = block.find("';", v + 1); q != std::string_view::npos;
                 q = block.find("';", q + 1)) {
                // In "A='x';y';B='z';" the first "';" is followed by "y'", which is no key, so the
                // search goes on and A is "x';y".
                if (atFieldStart(block.substr(q + 2))) {
                    end = q;
                    break;
                }
            }
            if (end == std::string_view::npos) {
                // No closing "';": take to a final quote or the end.
                std::string_view rest = block.substr(v + 1);
                if (!rest.empty() && rest.back() == '\'') rest.remove_suffix(1);
                fields.emplace_back(std::move(key), std::string(rest));
                break;
            }
            fields.emplace_back(std::move(key), std::string(block.substr(v + 1, end - v - 1)));
            at = end + 2;
        } else {
            std::size_t end = block.find(';', v);
            if (end == std::string_view::npos) end = block.size();
            fields.emplace_back(std::move(key), std::string(block.substr(v, end - v)));
            // Without a ";" this is one past the size, which still ends the loop.
            at = end + 1;
        }
    }
    return fields;
}

std::optional<std::string> streamTitleOf(std::string_view meta) {
    constexpr std::string_view kKey = "StreamTitle=";
    const std::size_t key = meta.find(kKey);
    if (key == std::string_view::npos) return std::nullopt;
    std::size_t start = key + kKey.size();
    if (start >= meta.size() || meta[start] != '\'') {
        // An unquoted value runs to the next ";".
        const std::size_t end = std::min(meta.find(';', start), meta.size());
        return std::string(meta.substr(start, end - start));
    }
    ++start; // after the opening quote
    // The title ends at the first "';" (a ";" inside it, as in "AC;DC", is
    // kept); without one, at the last quote, else at the end.
    std::size_t end = meta.find("';", start);
    if (end == std::string_view::npos) {
        end = meta.rfind('\'');
        // The last quote can be the opening one itself, at start - 1; the title then runs to the
        // end.
        if (end == std::string_view::npos || end < start) end = meta.size();
    }
    std::string title(meta.substr(start, end - start));
    while (!title.empty() && title.back() == '\0')
        title.pop_back();
    return title;
}

void IcyDemuxer::feed(const char* data, std::size_t size) {
    while (size > 0) {
        switch (state_) {
        case State::Sound: {
            if (metaint_ == 0) {
                sound_(data, size);
                return;
            }
            // One call can pass through several states: with metaint 4 and 10 bytes, 4 are sound,
            // 1 is a length, and if that is 0, 4 more are sound and the last is a length again.
            std::size_t n = left_ < size ? left_ : size;
            sound_(data, n);
            data += n;
            size -= n;
            left_ -= n;
            if (left_ == 0) state_ = State::Length;
            break;
        }
        case State::Length:
            // The cast keeps bytes above 127 from turning negative; the longest block is 255 * 16
            // = 4080 bytes.
            left_ = std::size_t(static_cast<unsigned char>(*data)) * 16;
            ++data;
            --size;
            block_.clear();
            // A zero length means no block here, so meta_ is not called.
            if (left_ == 0) {
                state_ = State::Sound;
                left_ = metaint_;
            } else {
                state_ = State::Meta;
            }
            break;
        case State::Meta: {
            std::size_t n = left_ < size ? left_ : size;
            block_.append(data, n);
            data += n;
            size -= n;
            left_ -= n;
            if (left_ == 0) {
                // The sink gets a view of block_, which the next length byte clears; it must copy
                // what it wants to keep.
                meta_(block_);
                state_ = State::Sound;
                left_ = metaint_;
            }
            break;
        }
        }
    }
}

} // namespace audio::net
