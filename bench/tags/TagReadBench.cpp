// bench_tags_read [COUNT]: makes COUNT (default 10000) small tagged MP3 files
// in a scratch folder, then reads title and artist of every file with
// Id3v1Tag + Id3v2Tag and with TagLib (tags only, no audio properties), in
// alternating passes, and prints the best pass of each and their ratio
// (ours / TagLib; below 1 means we are faster).

#include "tags/Id3v1Tag.h"
#include "tags/Id3v2Tag.h"

#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string syncsafe(std::uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

std::string frame(const std::string& id, const std::string& text) {
    std::string f = id;
    const auto n = std::uint32_t(text.size() + 1);
    f += char(n >> 24);
    f += char(n >> 16);
    f += char(n >> 8);
    f += char(n);
    f += std::string(2, '\0');
    f += '\0';
    return f + text;
}

// One file: an ID3v2.3 tag with padding, MPEG-1 layer III frames of silence
// (128 kbit/s, 44.1 kHz: 417 bytes each) and an ID3v1 tag.
std::string mp3File(int index) {
    const std::string n = std::to_string(index);
    const std::string frames = frame("TIT2", "Title number " + n) +
                               frame("TPE1", "Artist " + std::to_string(index % 97)) +
                               frame("TALB", "Album " + std::to_string(index % 31)) +
                               frame("TRCK", std::to_string(index % 20 + 1));
    std::string file = "ID3\x03";
    file += '\0';
    file += '\0';
    file += syncsafe(std::uint32_t(frames.size() + 512));
    file += frames + std::string(512, '\0');
    std::string mpeg(417, '\0');
    mpeg[0] = char(0xFF);
    mpeg[1] = char(0xFB);
    mpeg[2] = char(0x90);
    mpeg[3] = char(0x64);
    for (int i = 0; i < 10; ++i)
        file += mpeg;
    std::string v1(128, '\0');
    v1.replace(0, 3, "TAG");
    const std::string title = "Title number " + n;
    v1.replace(3, title.size(), title);
    v1[127] = char(12);
    return file + v1;
}

using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    char tmpl[] = "/tmp/velmora-bench-tags-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::filesystem::path dir = tmpl;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(dir / ("track" + std::to_string(i) + ".mp3"));
        std::ofstream(files.back(), std::ios::binary) << mp3File(i);
    }

    std::size_t checksum = 0;
    auto ours = [&] {
        velmora::Id3v1Tag v1;
        velmora::Id3v2Tag v2;
        for (const auto& f : files) {
            v1.Load(f);
            v2.Load(f);
            // As the playlist does: ID3v1 first, ID3v2 where it has nothing.
            const std::string& title = v1.Title.empty() ? v2.Title : v1.Title;
            const std::string& artist = v1.Artist.empty() ? v2.Artist : v1.Artist;
            checksum += title.size() + artist.size();
        }
    };
    auto taglib = [&] {
        for (const auto& f : files) {
            TagLib::MPEG::File file(f.c_str(), false);
            const TagLib::Tag* tag = file.tag();
            if (!tag) continue;
            checksum += tag->title().to8Bit(true).size() + tag->artist().to8Bit(true).size();
        }
    };
    auto seconds = [](auto&& run) {
        const auto start = Clock::now();
        run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };

    // Warm the page cache, then alternate passes and keep the best of each.
    ours();
    taglib();
    double bestOurs = 1e9, bestTaglib = 1e9;
    for (int pass = 0; pass < 5; ++pass) {
        bestOurs = std::min(bestOurs, seconds(ours));
        bestTaglib = std::min(bestTaglib, seconds(taglib));
    }
    std::printf("files: %d\n", count);
    std::printf("Id3v1Tag+Id3v2Tag: %.1f ms (%.2f us/file)\n", bestOurs * 1e3,
                bestOurs * 1e6 / count);
    std::printf("TagLib:        %.1f ms (%.2f us/file)\n", bestTaglib * 1e3,
                bestTaglib * 1e6 / count);
    std::printf("ratio (ours / TagLib): %.3f\n", bestOurs / bestTaglib);
    std::printf("(checksum %zu)\n", checksum);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
