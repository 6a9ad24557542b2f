#pragma once
// Test helpers: a scratch folder per test, file bytes in and out, and
// outside programs (encoders, independent tag readers) found on PATH and run
// with an argument vector.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// The program's full path when it is on PATH, else empty.
std::string findProgram(const std::string& name);
// Runs argv[0] (looked up on PATH) and returns its exit status; standard
// output (and standard error when mergeStderr) goes into output.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               bool mergeStderr = false);

// One second of a stereo sine as 16-bit WAV, made by our own bytes.
std::string sineWav(int sampleRate = 44100, int channels = 2, double seconds = 1.0);
// An MP3 made by lame from sineWav (no tags); empty when lame is missing.
std::filesystem::path makeMp3(const ScratchDir& dir, const std::string& name);
// An Ogg Vorbis file made by oggenc; extra arguments go to oggenc.
std::filesystem::path makeOgg(const ScratchDir& dir, const std::string& name,
                              const std::vector<std::string>& extra = {}, int sampleRate = 44100);

void putLe16(std::string& s, std::uint16_t v);
void putLe32(std::string& s, std::uint32_t v);
void putLe64(std::string& s, std::uint64_t v);
void putBe32(std::string& s, std::uint32_t v);

} // namespace velmora::test

#define VELMORA_REQUIRE_PROGRAM(name)                                                              \
    do {                                                                                           \
        if (::velmora::test::findProgram(name).empty())                                            \
            GTEST_SKIP() << name << " is not installed (scripts/deps.sh installs it)";             \
    } while (0)
