/*
 * Builds audio test inputs on disk and reads raw results back. A generator maps a frame and
 * channel number to a sample and keeps no state, so writeWav can ask for samples block by block
 * and get the same sound on every run. The MIDI, module and MPEG writers assemble their bytes in a
 * string by hand and pass it to writeBytes, so they need no encoder. Conversions to other formats
 * go through an external ffmpeg process.
 */
#include "Fixtures.h"

#include "audio/encode/WavWriter.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace audio::test {

Generator sine(double hz, double amplitude, std::uint32_t rate) {
    return [=](std::uint64_t frame, unsigned) {
        return float(amplitude * std::sin(2.0 * M_PI * hz * double(frame) / double(rate)));
    };
}

Generator noise(double amplitude) {
    return [amplitude](std::uint64_t frame, unsigned channel) {
        // The sample is a hash of its position. With one or two channels each position has its own
        // number; the + 1 keeps the first from being zero, which these steps would leave at zero.
        std::uint64_t x = (frame * 2 + channel + 1) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 32;
        // The remainder runs from 0 to 20000, so the factor runs from -1.0 to 1.0 and 10000 gives
        // silence.
        return float(amplitude * (double(x % 20001) / 10000.0 - 1.0));
    };
}

void writeWav(const std::string& path, std::uint32_t rate, unsigned channels, std::uint64_t frames,
              const Generator& gen, unsigned bits) {
    encode::WaveFormat format;
    format.tag = bits == 32 ? encode::WAVE_FORMAT_IEEE_FLOAT : encode::WAVE_FORMAT_PCM;
    format.channels = std::uint16_t(channels);
    format.rate = rate;
    format.bits = std::uint16_t(bits);
    std::string error;
    auto w = encode::WavFileEncoder::open(path, format, encode::SampleType::Float32, &error,
                                          encode::WavFileEncoder::Mode::Replace);
    if (!w) throw std::runtime_error("wav open " + error);
    std::vector<float> block;
    for (std::uint64_t f = 0; f < frames;) {
        // The last block takes what is left: 10000 frames go out as 4096, 4096 and 1808.
        const std::uint64_t n = std::min<std::uint64_t>(4096, frames - f);
        block.resize(std::size_t(n) * channels);
        for (std::uint64_t i = 0; i < n; ++i)
            for (unsigned c = 0; c < channels; ++c)
                block[std::size_t(i) * channels + c] = gen(f + i, c);
        if (!w->write(block.data(), block.size() * sizeof(float)))
            throw std::runtime_error("wav write " + w->error());
        f += n;
    }
    if (!w->finish()) throw std::runtime_error("wav finish " + w->error());
}

bool ffmpeg(const std::string& in, const std::string& out, const std::vector<std::string>& args) {
    // Without -nostdin ffmpeg could read the terminal, and without -y it would not overwrite an
    // existing output. The caller's args follow the input, so they apply to the output.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out);
    return run(argv) == 0 && std::filesystem::exists(out);
}

namespace {
void put32be(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        s += char((v >> (i * 8)) & 0xFF);
}
} // namespace

void writeMidi(const std::string& path, double seconds) {
    // 120 bpm, 480 ticks per quarter: 960 ticks per second.
    const std::uint32_t ticks = std::uint32_t(seconds * 960.0);
    std::string track;
    // The explicit lengths are needed because the events contain zero bytes, where a plain literal
    // would end.
    track += std::string("\x00\xC0\x00", 3);     // program 0
    track += std::string("\x00\x90\x45\x70", 4); // note on A4
    auto vlq = [](std::uint32_t v) {
        // Seven bits per byte, highest group first, with the top bit set on all but the last: 960
        // becomes 87 40 in hex.
        std::string out(1, char(v & 0x7F));
        while (v >>= 7)
            out.insert(out.begin(), char(0x80 | (v & 0x7F)));
        return out;
    };
    track += vlq(ticks) + std::string("\x80\x45\x40", 3); // note off
    track += std::string("\x00\xFF\x2F\x00", 4);          // end of track
    std::string file = "MThd";
    put32be(file, 6);
    // Format 0, one track, 0x01E0 = 480 ticks per quarter. No tempo event is written, so MIDI's
    // default of 120 bpm applies.
    file += std::string("\x00\x00\x00\x01\x01\xE0", 6);
    file += "MTrk";
    put32be(file, std::uint32_t(track.size()));
    file += track;
    writeBytes(path, file);
}

// Needs rows of at least 1. For 16 rows the break lands at byte 15 * 16 + 6 = 246, in the second
// channel's cell, so it never overwrites the note in the first.
void writeMod(const std::string& path, unsigned rows) {
    std::string mod(20, '\0');
    mod.replace(0, 9, "Test song");
    for (int i = 0; i < 31; ++i) {
        std::string sample(30, '\0');
        if (i == 0) {
            sample.replace(0, 6, "square");
            sample[23] = 16; // length 16 words
            sample[25] = 64; // volume
            sample[29] = 16; // loop length 16 words
        }
        mod += sample;
    }
    mod += char(1);             // song length: one order
    mod += char(127);           // restart byte
    mod += std::string(128, 0); // order table: pattern 0
    mod += "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    // Row 0, channel 0: sample 1, period 428 (C-2).
    pattern[0] = char(0x01);
    // The period's low byte: 0x1AC = 428.
    pattern[1] = char(0xAC);
    pattern[2] = char(0x10);
    // Stop the song after `rows` rows (pattern break on the last row).
    if (rows < 64) pattern[(rows - 1) * 16 + 6] = char(0x0D);
    mod += pattern;
    // 32 signed bytes, matching the 16 words declared in the first sample's header; the other
    // samples are empty.
    for (int i = 0; i < 32; ++i)
        mod += char(i < 16 ? 100 : -100);
    writeBytes(path, mod);
}

void writeLayerOne(const std::string& path, std::uint32_t rate, unsigned frames) {
    // Header: sync, MPEG-1, Layer I, no CRC, 128 kbit/s, rate, no padding, stereo.
    int rateIndex = rate == 44100 ? 0 : rate == 48000 ? 1 : 2;
    const unsigned bitrate = 128000;
    const unsigned size = (12 * bitrate / rate) * 4;
    std::string frame(size, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFF);                        // sync, MPEG-1, Layer I (11), no CRC
    frame[2] = char((4 << 4) | (rateIndex << 2)); // bitrate index 4 = 128 kbit/s
    frame[3] = char(0x00);                        // stereo
    // All allocations 0: 32 subbands x 2 channels x 4 bits of zeros = silence.
    std::string file;
    for (unsigned i = 0; i < frames; ++i)
        file += frame;
    writeBytes(path, file);
}

std::vector<float> readFloats(const std::string& path) {
    const std::string bytes = readBytes(path);
    // Bytes beyond the last whole float are dropped.
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

std::string readBytes(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace audio::test
