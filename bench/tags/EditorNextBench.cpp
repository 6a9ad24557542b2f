// bench_tag_editor_next [COUNT]: makes COUNT (default 1000) tagged MP3 files
// (one lame encoding, each copy tagged with ID3v1 and ID3v2 by our writers),
// puts them in a playlist, shows the tag editor window (offscreen) and presses
// Next through all of them, every press filling the ID3v1 and ID3v2 pages.
// Prints the time per file (best of 3 passes), the bytes the process read per
// file against the file's size (a refresh reads tags, not audio), and TagLib
// reading the same files' tags as the peer, with the ratio.

#include "playlist/Playlist.h"
#include "tags/Id3v1Tag.h"
#include "tags/Id3v2Tag.h"
#include "tags/editor/TagEditorWindow.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QLineEdit>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves it to the program to declare environ; it is passed on so that lame inherits this
// process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs lame from the PATH without a shell, so paths need no quoting, and waits for it to end.
bool runLame(const std::string& wav, const std::string& mp3) {
    std::vector<std::string> args = {"lame", "--quiet", "-b", "128", wav, mp3};
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must stay alive and unchanged until the
    // spawn call has returned.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "lame", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit, so a lame ended by a signal counts as
    // a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Three seconds of a stereo tone as 16-bit WAV.
void writeWav(const std::string& path) {
    const int rate = 44100, frames = rate * 3;
    std::string data;
    for (int i = 0; i < frames; ++i) {
        // A square wave: 50 frames at -8000, then 50 at 8000. A period of 100 frames at 44,100 a
        // second gives 441 Hz.
        const auto v = std::int16_t(8000 * ((i / 50) % 2 ? 1 : -1));
        for (int c = 0; c < 2; ++c) {
            // WAV samples are stored low byte first: -8000 is 0xE0C0 and goes out as C0, E0.
            data += char(v & 0xFF);
            data += char((v >> 8) & 0xFF);
        }
    }
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    // The RIFF size leaves out its own first 8 bytes: 132,300 frames of 4 bytes are 529,200 bytes
    // of data, so it is 529,236 in a file of 529,244.
    std::string h = "RIFF" + le32(std::uint32_t(36 + data.size())) + "WAVEfmt " + le32(16);
    // Brace lists keep the zero bytes, which would end a string made from a plain literal. The
    // fields are PCM, 2 channels, the rate, bytes per second, 4 bytes a frame and 16 bits.
    h += std::string{1, 0, 2, 0} + le32(rate) + le32(rate * 4) + std::string{4, 0, 16, 0};
    h += "data" + le32(std::uint32_t(data.size()));
    // The temporary stream closes at the end of this statement, so the file is complete before
    // lame opens it.
    std::ofstream(path, std::ios::binary) << h << data;
}

// Bytes the process has read so far (read calls of any kind).
long long bytesRead() {
    // rchar also counts reads served from the page cache, so warm files still show up. The key is
    // read with its colon; -1 means it was not found.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    velmora::ui::setMessagePresenter([](QMessageBox::Icon, const QString& text) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    });
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/velmora-bench-tageditor-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::filesystem::path dir = tmpl;
    writeWav((dir / "tone.wav").string());
    if (!runLame((dir / "tone.wav").string(), (dir / "tone.mp3").string())) {
        std::fprintf(stderr, "lame is needed (scripts/deps.sh installs it)\n");
        return 1;
    }
    velmora::playlist::Playlist list;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i) {
        const auto f = dir / ("track" + std::to_string(i) + ".mp3");
        std::filesystem::copy_file(dir / "tone.mp3", f);
        velmora::Id3v1Tag v1;
        v1.setTitle("Title number " + std::to_string(i));
        v1.setArtist("Artist " + std::to_string(i % 97));
        v1.setTrack(std::uint8_t(i % 20 + 1));
        v1.setGenre(17);
        velmora::Id3v2Tag v2;
        v2.setTitle("Title number " + std::to_string(i));
        v2.setArtist("Artist " + std::to_string(i % 97));
        v2.setAlbum("Album " + std::to_string(i % 31));
        v2.setComment("A comment of some length for the page");
        v2.setTrack(std::uint16_t(i % 20 + 1));
        if (!v1.Save(f) || !v2.Save(f)) return 1;
        files.push_back(f);
        list.AddFile(f.string());
    }
    // Taken after tagging, so the size includes both tags; the first file stands for all of them.
    const auto fileSize = std::filesystem::file_size(files[0]);

    TagEditorWindow editor(nullptr);
    editor.setPlaylist(&list);
    list.setItemIndex(count - 1);
    editor.show();
    // Both loops add to this sum and it is printed at the end, so the text they read is really
    // used.
    std::size_t checksum = 0;
    auto next = [&] {
        for (int i = 0; i < count; ++i) {
            editor.NextBtnClick();
            checksum += std::size_t(editor.Title2->text().size());
        }
    };
    auto taglib = [&] {
        for (const auto& f : files) {
            // false turns off reading the audio properties, so TagLib is timed on the tags alone.
            TagLib::MPEG::File file(f.c_str(), false);
            if (const TagLib::Tag* tag = file.ID3v2Tag())
                checksum += tag->title().size() + tag->comment().size();
            if (const TagLib::Tag* tag = file.ID3v1Tag()) checksum += tag->title().size();
        }
    };
    auto seconds = [](auto&& run) {
        const auto start = Clock::now();
        run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    next(); // warm the page cache
    taglib();
    const long long before = bytesRead();
    double bestNext = 1e9, bestTaglib = 1e9;
    bestNext = std::min(bestNext, seconds(next));
    // Taken right after a pass of Next alone; a TagLib pass in between would add its own reads to
    // the count.
    const long long readPerFile = (bytesRead() - before) / count;
    // With the pass above and the one below, each side gets three timed passes, and the fastest is
    // kept to limit noise from other load.
    for (int pass = 0; pass < 2; ++pass) {
        bestNext = std::min(bestNext, seconds(next));
        bestTaglib = std::min(bestTaglib, seconds(taglib));
    }
    bestTaglib = std::min(bestTaglib, seconds(taglib));
    std::printf("files: %d (%llu bytes each)\n", count, static_cast<unsigned long long>(fileSize));
    std::printf("Next, ID3v1 and ID3v2 pages filled: %.3f ms/file (goal 2 ms)\n",
                bestNext * 1e3 / count);
    std::printf("bytes read per Next: %lld (%.1f%% of the file)\n", readPerFile,
                100.0 * double(readPerFile) / double(fileSize));
    std::printf("TagLib, both tags read: %.3f ms/file\n", bestTaglib * 1e3 / count);
    std::printf("ratio (Next / TagLib read): %.2f\n", bestNext / bestTaglib);
    std::printf("(checksum %zu)\n", checksum);
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw and the results still stand.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
