/*
 * Encodes values straight to JSON text: an object is a list of finished key and value pairs, which
 * str() joins with commas inside braces. Members therefore keep the order of the calls, and a key
 * added twice appears twice.
 */
#include "tool/Json.h"

#include "common/TextEncoding.h"

#include <cmath>
#include <cstdio>

namespace velmora::tool {

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < text.size()) {
        // decodeUtf8At moves pos past what it decoded; the loop has no other step forward.
        const char32_t cp = decodeUtf8At(text, pos);
        switch (cp) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (cp < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(cp));
                out += buf;
            } else {
                appendUtf8(out, cp);
            }
        }
    }
    return out + "\"";
}

// The json text goes in unchecked, so the caller must pass one complete encoded value.
JsonObject& JsonObject::addRaw(std::string_view key, std::string_view json) {
    members_.push_back(jsonString(key) + ":" + std::string(json));
    return *this;
}
JsonObject& JsonObject::add(std::string_view key, std::string_view text) {
    return addRaw(key, jsonString(text));
}
JsonObject& JsonObject::add(std::string_view key, std::int64_t number) {
    return addRaw(key, std::to_string(number));
}
JsonObject& JsonObject::add(std::string_view key, double number) {
    // JSON has no form for NaN or infinity, so both become null.
    if (!std::isfinite(number)) return addNull(key);
    char buf[40];
    // Seventeen significant digits bring back the same double when read: 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", number);
    return addRaw(key, buf);
}
JsonObject& JsonObject::add(std::string_view key, bool flag) {
    return addRaw(key, flag ? "true" : "false");
}
JsonObject& JsonObject::addNull(std::string_view key) {
    return addRaw(key, "null");
}

std::string JsonObject::str() const {
    std::string out = "{";
    for (std::size_t i = 0; i < members_.size(); ++i)
        out += (i ? "," : "") + members_[i];
    return out + "}";
}

std::string jsonArray(const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + values[i];
    return out + "]";
}

} // namespace velmora::tool
