#pragma once
// WavFile: the header of a RIFF WAVE file, read only.

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora {

class WavFile {
public:
    WavFile() = default;
    void Reset() { *this = WavFile(); }

    bool Valid = false;
    std::uint16_t FormatId = 0;
    std::uint8_t Channels = 0;
    std::uint32_t SampleRate = 0;
    std::uint32_t BytesPerSecond = 0;
    std::uint16_t BlockAlign = 0;
    std::uint8_t BitsPerSample = 0;
    std::int32_t SampleCount = 0; // from a "fact" chunk, else 0
    std::uint16_t HeaderSize = 0; // bytes in front of the sample data
    std::uint32_t FileSize = 0;   // RIFF chunk size + 8

    // False when the file could not be opened or is shorter than 40 bytes.
    bool Load(const std::filesystem::path& path);

    std::string FormatName() const;
    std::string ChannelModeName() const;
    double Duration() const;
};

} // namespace velmora
