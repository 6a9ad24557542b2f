#pragma once
// A small JSON writer for velmora-tool's output: objects and arrays built in
// order, strings escaped (text is UTF-8; invalid bytes become U+FFFD).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::tool {

std::string jsonString(std::string_view text);

class JsonObject {
public:
    JsonObject& add(std::string_view key, std::string_view text);
    JsonObject& add(std::string_view key, const char* text) {
        return add(key, std::string_view(text));
    }
    JsonObject& add(std::string_view key, std::int64_t number);
    JsonObject& add(std::string_view key, int number) { return add(key, std::int64_t(number)); }
    JsonObject& add(std::string_view key, double number);
    JsonObject& add(std::string_view key, bool flag);
    JsonObject& addNull(std::string_view key);
    JsonObject& addRaw(std::string_view key, std::string_view json); // nested value
    JsonObject& add(std::string_view key, const JsonObject& object) {
        return addRaw(key, object.str());
    }
    std::string str() const;

private:
    std::vector<std::string> members_;
};

// Array of already-encoded JSON values.
std::string jsonArray(const std::vector<std::string>& values);

} // namespace velmora::tool
