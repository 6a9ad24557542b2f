#include "Fixtures.h"

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::test {

ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-tags-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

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

std::string findProgram(const std::string& name) {
    const char* env = std::getenv("PATH");
    std::stringstream dirs(env ? env : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

int runProgram(const std::vector<std::string>& argv, std::string* output, bool mergeStderr) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    if (mergeStderr)
        posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    ::close(pipeFd[0]);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

std::filesystem::path makeMp3(const ScratchDir& dir, const std::string& name) {
    const auto wav = dir / (name + ".wav");
    writeBytes(wav, sineWav(44100, 2, 0.5));
    const auto mp3 = dir / name;
    if (runProgram({"lame", "--quiet", "-b", "64", wav.string(), mp3.string()}) != 0) return {};
    return mp3;
}

std::filesystem::path makeOgg(const ScratchDir& dir, const std::string& name,
                              const std::vector<std::string>& extra, int sampleRate) {
    const auto wav = dir / (name + ".wav");
    writeBytes(wav, sineWav(sampleRate, 2, 1.0));
    const auto ogg = dir / name;
    std::vector<std::string> argv = {"oggenc", "-Q", "-q", "0", "-s", "12345"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {wav.string(), "-o", ogg.string()});
    if (runProgram(argv) != 0) return {};
    return ogg;
}

} // namespace velmora::test
