#pragma once
// Outside programs for tests: run one with an argument vector (never a
// shell) and keep its exit code and what it wrote, start one in the
// background and end it, and find one on PATH.

#include "support/Wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace velmora::test {

struct ProgramRun {
    // The exit code; -1 when the program could not start or died of a signal.
    int exitCode = -1;
    std::string out; // standard output (with standard error when merged)
    std::string err; // standard error
    bool ok() const { return exitCode == 0; }
};

enum class Errors { Apart, WithOutput };

namespace detail {

inline std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

inline int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace detail

// Runs args[0] (looked up on PATH) with standard input empty and waits for
// it. Standard output and standard error are read together, so a program
// that fills one pipe while the test reads the other cannot stall.
inline ProgramRun runProgram(std::vector<std::string> args, Errors errors = Errors::Apart) {
    ProgramRun result;
    if (args.empty()) return result;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions,
                                     errors == Errors::WithOutput ? outPipe[1] : errPipe[1], 2);
    std::vector<char*> argv = detail::argvOf(args);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* into[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, std::size_t(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) ::close(p.fd);
    if (spawned != 0) return result;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return result;
    result.exitCode = detail::exitCodeOf(status);
    return result;
}

// The exit code alone (-1 as above); what the program wrote is dropped.
inline int run(std::vector<std::string> args) {
    return runProgram(std::move(args)).exitCode;
}

// The program's full path when it is on PATH (or the path given is
// executable), else empty.
inline std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* env = std::getenv("PATH");
    std::stringstream dirs(env ? env : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

inline bool haveProgram(const std::string& name) {
    return !findProgram(name).empty();
}

// Where a background program's standard streams go: a descriptor of the
// test's, or a log file that takes standard output and standard error, or
// else /dev/null.
struct ChildStreams {
    int in = -1;
    int out = -1;
    std::filesystem::path log;
};

// Starts args[0] (looked up on PATH) without waiting; its process id, or -1.
inline pid_t startProgram(std::vector<std::string> args, const ChildStreams& streams = {}) {
    if (args.empty()) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.in >= 0)
        posix_spawn_file_actions_adddup2(&actions, streams.in, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (streams.out >= 0) {
        posix_spawn_file_actions_adddup2(&actions, streams.out, 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    } else if (!streams.log.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, streams.log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv = detail::argvOf(args);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a started program to end; its exit code (-1 as above).
inline int waitProgram(pid_t pid) {
    if (pid <= 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) != pid)
        if (errno != EINTR) return -1;
    return detail::exitCodeOf(status);
}

// Ends started programs together: SIGTERM to all, then SIGKILL to any that
// is still there when the grace time has passed.
inline void stopPrograms(std::initializer_list<pid_t> pids,
                         std::chrono::milliseconds grace = std::chrono::seconds(2)) {
    for (pid_t pid : pids)
        if (pid > 0) ::kill(pid, SIGTERM);
    for (pid_t pid : pids) {
        if (pid <= 0) continue;
        if (!waitFor([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, grace)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

inline void stopProgram(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(2)) {
    stopPrograms({pid}, grace);
}

} // namespace velmora::test
