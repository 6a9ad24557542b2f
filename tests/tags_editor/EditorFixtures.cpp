/*
 * Makes small audio files by running outside encoders in a temporary directory, and reads files
 * back through command-line programs whose printed output is returned as text. Each maker returns
 * the path it wrote; the MP3 and Ogg makers first call makeWav for their input and leave that WAV
 * beside the result. The eyeD3 helpers all go through one listing call. Nothing is cached, so a
 * reader called after a save or a removal sees the file as it is then.
 */
#include "EditorFixtures.h"

#include <fstream>
#include <sstream>

namespace velmora::test {
namespace {

// Cuts only the end of the text; spaces in front stay, so a value that begins with a blank is
// returned that way.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

} // namespace

std::filesystem::path makeWav(const TempDir& dir, const std::string& name, double seconds) {
    const std::string out = dir.file(name);
    run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", out, "synth", std::to_string(seconds),
         "sine", "440", "vol", "0.5"});
    return out;
}

std::filesystem::path makeTaggedMp3(const TempDir& dir, const std::string& name) {
    // The suffix is added to the whole name: "a.mp3" gives "a.mp3.wav" and "a.mp3.png", so neither
    // helper file can overwrite the result.
    const std::string wav = makeWav(dir, name + ".wav").string();
    const std::string cover = dir.file(name + ".png");
    run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=16x16", "-frames:v",
         "1", cover});
    const std::string out = dir.file(name);
    // --add-id3v2 makes lame write the version 2 tag even when every text would fit version 1, so
    // both tags are present.
    run({"lame", "--quiet", "--tt", "Alpha", "--ta", "Band", "--tl", "Record", "--ty", "2001",
         "--tn", "7", "--tg", "Rock", "--ti", cover, "--add-id3v2", wav, out});
    return out;
}

std::filesystem::path makeTaggedOgg(const TempDir& dir, const std::string& name) {
    const std::string wav = makeWav(dir, name + ".wav").string();
    const std::string out = dir.file(name);
    run({"oggenc", "-Q", "-t", "Ogg Title", "-a", "Ogg Artist", "-l", "Ogg Album", "-N", "3", "-d",
         "1999", "-G", "Jazz", "-o", out, wav});
    return out;
}

std::filesystem::path makeTaggedWma(const TempDir& dir, const std::string& name) {
    const std::string out = dir.file(name);
    // The sine source is mono; -ac 2 makes the stereo file that the WMA tests expect.
    run({"ffmpeg",    "-v",
         "error",     "-y",
         "-f",        "lavfi",
         "-i",        "sine=frequency=440:duration=1",
         "-ac",       "2",
         "-c:a",      "wmav2",
         "-b:a",      "64k",
         "-metadata", "title=Wma Title",
         "-metadata", "artist=Wma Artist",
         "-metadata", "album=Wma Album",
         out});
    return out;
}

std::filesystem::path makeFlac(const TempDir& dir, const std::string& name) {
    const std::string out = dir.file(name);
    // No codec is named, so ffmpeg chooses it from the extension in name, which has to be .flac.
    run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", out});
    return out;
}

std::string audioChecksum(const std::filesystem::path& file) {
    // -map 0:a leaves out a cover picture, which ffmpeg treats as a video stream. The sum is taken
    // over decoded samples, so it does not depend on tags.
    return trimmed(
        runProgram({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:a", "-f", "md5", "-"})
            .out);
}

std::string eyeD3Listing(const std::filesystem::path& file, int version) {
    // Any version other than 1 asks for the version 2 tag.
    return runProgram({"eyeD3", "--no-color", version == 1 ? "-1" : "-2", file.string()}).out;
}

// Looks first for a field that starts a line, then for one that stands second on a line after two
// tabs. A missing field and an empty one both give "".
std::string eyeD3Field(const std::filesystem::path& file, int version, const std::string& name) {
    std::istringstream lines(eyeD3Listing(file, version));
    std::string line;
    const std::string prefix = name + ": ";
    while (std::getline(lines, line)) {
        // rfind with position 0 can match only at the start of the line, so the name inside
        // another value is not taken for the field.
        if (line.rfind(prefix, 0) != 0) continue;
        std::string value = line.substr(prefix.size());
        // "track: 7\t\tgenre: Rock (id 17)" holds two fields on one line.
        if (const auto tab = value.find('\t'); tab != std::string::npos) value.resize(tab);
        return trimmed(value);
    }
    // The first stream has been read to its end, so the listing is made anew. For "genre" the line
    // "track: 7\t\tgenre: Rock (id 17)" gives "Rock (id 17)".
    std::istringstream again(eyeD3Listing(file, version));
    const std::string inner = "\t\t" + name + ": ";
    while (std::getline(again, line))
        if (const auto at = line.find(inner); at != std::string::npos)
            return trimmed(line.substr(at + inner.size()));
    return {};
}

bool eyeD3HasTag(const std::filesystem::path& file, int version) {
    return eyeD3Listing(file, version).find(version == 1 ? "ID3 v1" : "ID3 v2") !=
           std::string::npos;
}

std::string vorbisComments(const std::filesystem::path& file) {
    return runProgram({"vorbiscomment", "-l", file.string()}).out;
}

std::string ffprobeTag(const std::filesystem::path& file, const std::string& name) {
    // nokey and noprint_wrappers leave the bare value, without "TAG:title=" or section lines
    // around it.
    return trimmed(runProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags=" + name,
                               "-of", "default=noprint_wrappers=1:nokey=1", file.string()})
                       .out);
}

std::string fileBytesChecksum(const std::filesystem::path& file) {
    // md5sum prints 32 hex digits and then the path. Keeping only the digits lets sums be compared
    // without the file's name.
    return trimmed(runProgram({"md5sum", file.string()}).out.substr(0, 32));
}

} // namespace velmora::test
