#pragma once
// Test fixtures made at test time: a temporary folder, WAV files from
// generators, files converted by Debian's encoders, hand-written MIDI and
// MPEG Layer I files, and the disk audio driver's output.

#include "support/Process.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace audio::test {

// The shared temporary folder and program runners of tests/support.
using velmora::test::haveProgram;
using velmora::test::run;
using velmora::test::runProgram;
using velmora::test::TempDir;

using Generator = std::function<float(std::uint64_t frame, unsigned channel)>;
Generator sine(double hz, double amplitude, std::uint32_t rate);
// White noise (the same on every run): what an encoder cannot make small, so
// its output fills a small disk.
Generator noise(double amplitude);

// A 16-bit PCM WAV file.
void writeWav(const std::string& path, std::uint32_t rate, unsigned channels, std::uint64_t frames,
              const Generator& gen, unsigned bits = 16);

// ffmpeg -i in [args...] out; returns true when out exists afterwards.
bool ffmpeg(const std::string& in, const std::string& out, const std::vector<std::string>& args);

// A format-0 MIDI file: one note of `seconds` at 120 bpm, 480 ticks per quarter.
void writeMidi(const std::string& path, double seconds);

// A 4-channel ProTracker module ("M.K."): one pattern of `rows` rows with a
// looped square wave played on the first (left) channel only.
void writeMod(const std::string& path, unsigned rows = 64);

// MPEG-1 Layer I frames of silence (384 samples each).
void writeLayerOne(const std::string& path, std::uint32_t rate, unsigned frames);

std::vector<float> readFloats(const std::string& path);
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

} // namespace audio::test
