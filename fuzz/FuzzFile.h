#pragma once
// The readers and writers take paths: each input is written to a scratch
// file of this process (in /dev/shm when there is one, so saves stay cheap).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace velmora::fuzz {

inline std::filesystem::path scratchFile(const char* name) {
    const std::filesystem::path dir = std::filesystem::is_directory("/dev/shm")
                                          ? "/dev/shm"
                                          : std::filesystem::temp_directory_path();
    return dir / ("velmora-fuzz-" + std::to_string(::getpid()) + "-" + name);
}

inline void writeInput(const std::filesystem::path& path, const std::uint8_t* data,
                       std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

} // namespace velmora::fuzz
