#pragma once
// Test helpers: file bytes in and out, and fixtures made by outside programs
// (encoders); the temporary folder and the program runner of tests/support.

#include "support/Process.h"
#include "support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// One second of a stereo sine as 16-bit WAV, made by our own bytes.
std::string sineWav(int sampleRate = 44100, int channels = 2, double seconds = 1.0);
// An MP3 made by lame from sineWav (no tags); empty when lame is missing.
std::filesystem::path makeMp3(const TempDir& dir, const std::string& name);
// An Ogg Vorbis file made by oggenc; extra arguments go to oggenc.
std::filesystem::path makeOgg(const TempDir& dir, const std::string& name,
                              const std::vector<std::string>& extra = {}, int sampleRate = 44100);

void putLe16(std::string& s, std::uint16_t v);
void putLe32(std::string& s, std::uint32_t v);
void putLe64(std::string& s, std::uint64_t v);
void putBe32(std::string& s, std::uint32_t v);

} // namespace velmora::test

#define VELMORA_REQUIRE_PROGRAM(name)                                                              \
    do {                                                                                           \
        if (!::velmora::test::haveProgram(name))                                                   \
            GTEST_SKIP() << name << " is not installed (scripts/deps.sh installs it)";             \
    } while (0)
