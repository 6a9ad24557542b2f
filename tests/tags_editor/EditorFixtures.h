#pragma once
// Files for the tag editor's tests, made by outside encoders, and what
// independent readers (eyeD3, vorbiscomment, ffprobe) and a decoder make of them.

#include "support/Process.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// One second of a stereo tone as 16-bit WAV (sox).
std::filesystem::path makeWav(const TempDir& dir, const std::string& name, double seconds = 1.0);
// An MP3 by lame with ID3v1.1 and ID3v2.3 tags (title Alpha, artist Band,
// album Record, year 2001, track 7, genre Rock) and a PNG cover.
std::filesystem::path makeTaggedMp3(const TempDir& dir, const std::string& name);
// An Ogg Vorbis file by oggenc with title, artist, album, track 3, date, genre.
std::filesystem::path makeTaggedOgg(const TempDir& dir, const std::string& name);
// A WMA file by ffmpeg (wmav2) with title, artist and album.
std::filesystem::path makeTaggedWma(const TempDir& dir, const std::string& name);
// A FLAC file by ffmpeg.
std::filesystem::path makeFlac(const TempDir& dir, const std::string& name);

// The MD5 of the decoded audio (ffmpeg), so a tag save can be seen to leave
// the sound alone.
std::string audioChecksum(const std::filesystem::path& file);
// eyeD3's "name: value" lines for the tag of one version (1 or 2), or "" when
// it finds none.
std::string eyeD3Field(const std::filesystem::path& file, int version, const std::string& name);
bool eyeD3HasTag(const std::filesystem::path& file, int version);
// The file's whole eyeD3 listing.
std::string eyeD3Listing(const std::filesystem::path& file, int version);
// vorbiscomment -l.
std::string vorbisComments(const std::filesystem::path& file);
// ffprobe's value of a container tag ("" when missing).
std::string ffprobeTag(const std::filesystem::path& file, const std::string& name);
std::string fileBytesChecksum(const std::filesystem::path& file);

} // namespace velmora::test

#define REQUIRE_TOOLS(...)                                                                         \
    do {                                                                                           \
        for (const char* tool : {__VA_ARGS__})                                                     \
            if (!::velmora::test::haveProgram(tool))                                               \
                GTEST_SKIP() << tool << " is not installed (scripts/deps.sh installs it)";         \
    } while (0)
