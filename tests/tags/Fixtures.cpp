/*
 * Supplies the raw material for the tag tests: whole-file reads and writes, integers appended in a
 * fixed byte order, and audio fixtures. The putLe and putBe helpers append to a string, so calls
 * must follow the order of the fields in the format. sineWav builds its header with them, and
 * makeMp3 and makeOgg write that WAV into the caller's TempDir and run an encoder on it. Both
 * return an empty path when the encoder fails, which a test must check before using the file.
 */
#include "Fixtures.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmora::test {

// A file that cannot be opened gives an empty string, not an error, so a missing file shows up as
// a failed comparison.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void putLe16(std::string& s, std::uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void putLe32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}
void putLe64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}
void putBe32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        s += char((v >> (8 * i)) & 0xFF);
}

// The RIFF size counts everything after its own eight bytes: 36 header bytes plus the data. At
// 44100 Hz, stereo, 0.5 seconds there are 22050 frames of 4 bytes, so data is 88200 and the RIFF
// size 88236.
std::string sineWav(int sampleRate, int channels, double seconds) {
    const auto frames = std::uint32_t(sampleRate * seconds);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto v = std::int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / sampleRate));
        for (int c = 0; c < channels; ++c)
            putLe16(data, std::uint16_t(v));
    }
    std::string w = "RIFF";
    putLe32(w, std::uint32_t(36 + data.size()));
    w += "WAVEfmt ";
    putLe32(w, 16);
    putLe16(w, 1);
    putLe16(w, std::uint16_t(channels));
    putLe32(w, std::uint32_t(sampleRate));
    putLe32(w, std::uint32_t(sampleRate * channels * 2));
    putLe16(w, std::uint16_t(channels * 2));
    putLe16(w, 16);
    w += "data";
    putLe32(w, std::uint32_t(data.size()));
    return w + data;
}

std::filesystem::path makeMp3(const TempDir& dir, const std::string& name) {
    const auto wav = dir / (name + ".wav");
    writeBytes(wav, sineWav(44100, 2, 0.5));
    const auto mp3 = dir / name;
    if (run({"lame", "--quiet", "-b", "64", wav.string(), mp3.string()}) != 0) return {};
    return mp3;
}

// The extra arguments go before the input name and follow the fixed options.
std::filesystem::path makeOgg(const TempDir& dir, const std::string& name,
                              const std::vector<std::string>& extra, int sampleRate) {
    const auto wav = dir / (name + ".wav");
    writeBytes(wav, sineWav(sampleRate, 2, 1.0));
    const auto ogg = dir / name;
    std::vector<std::string> argv = {"oggenc", "-Q", "-q", "0", "-s", "12345"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {wav.string(), "-o", ogg.string()});
    if (run(argv) != 0) return {};
    return ogg;
}

} // namespace velmora::test
