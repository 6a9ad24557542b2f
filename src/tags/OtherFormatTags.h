#pragma once
// Artist and title of the formats that have no tag reader of their own here
// (FLAC, Monkey's Audio, WavPack, Musepack, MP4/M4A, Opus, Speex, TTA), read
// through TagLib from each format's own tags. Texts are UTF-8.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct OtherFormatTags {
    std::string artist;
    std::string title;
};

// Whether a lower-case extension (with its dot) names one of those formats.
bool hasOtherFormatTags(std::string_view lowerExt);

// The file's artist and title, read as the format the extension names;
// nullopt when the extension is none of them or the file is not a valid file
// of that format.
std::optional<OtherFormatTags> readOtherFormatTags(const std::filesystem::path& path,
                                                   std::string_view lowerExt);

} // namespace velmora
