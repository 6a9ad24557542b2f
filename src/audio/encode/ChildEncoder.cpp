/*
 * Runs an encoder program as a child process and feeds it samples through a pipe. start() resolves
 * the command, spawns the child, adds a reader thread when its output is wanted, and sends the
 * wave header. After that write() converts each block and hands it to writeAll(), and stop()
 * closes the pipe, waits for the child and joins the reader. A failed write sets failed_ for good,
 * so later writes are refused. The exit status is collected only in reap(), under the mutex;
 * isActive(), exitStatus() and failure() ask it first.
 */
#include "audio/encode/ChildEncoder.h"

#include "audio/encode/SampleConvert.h"
#include "audio/encode/ShellWords.h"
#include "platform/AppPaths.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

extern char** environ;

namespace audio::encode {

namespace {

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Blocks SIGPIPE on this thread while it writes to the child, so a child
// that has quit gives EPIPE instead of ending the whole program; a SIGPIPE
// raised meanwhile is taken off again before the old mask returns.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending here belongs to someone else, so the destructor must leave it
        // pending.
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    ~SigpipeBlock() {
        if (raised_ && !wasPending_) {
            timespec zero{};
            // The zero timeout makes this collect a pending signal without waiting. It has to come
            // before the mask is restored, or the signal would be delivered at that moment.
            while (sigtimedwait(&set_, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void raised() { raised_ = true; }

private:
    sigset_t set_{}, old_{};
    bool wasPending_ = false, raised_ = false;
};

} // namespace

std::unique_ptr<ChildEncoder> ChildEncoder::start(std::string_view commandLine,
                                                  const WaveFormat& format, SampleType input,
                                                  const Options& options, std::string* error) {
    if (!format.valid()) {
        setError(error, "unsupported wave format");
        return nullptr;
    }
    auto words = splitShellWords(commandLine);
    if (!words) {
        setError(error, "unterminated quote or escape in the encoder command line");
        return nullptr;
    }
    if (words->empty()) {
        setError(error, "empty encoder command line");
        return nullptr;
    }
    std::filesystem::path own = options.ownFolder;
    if (own.empty()) own = velmora::platform::executableFolder();
    auto program = findProgram(words->front(), own, std::getenv("PATH"));
    if (!program) {
        setError(error, "encoder program not found: " + words->front());
        return nullptr;
    }
    // The child sees the name it was given, without the ".exe".
    (*words)[0] = program->filename().string();

    // Index 0 is the read end, 1 the write end. O_CLOEXEC keeps the original descriptors out of
    // the child; the dup2 copies on 0 and 1 do not carry that flag and survive. A child holding
    // the write end of its own input would never see end of file.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0) {
        setError(error, std::string("pipe: ") + std::strerror(errno));
        return nullptr;
    }
    if (options.output && pipe2(out, O_CLOEXEC) != 0) {
        setError(error, std::string("pipe: ") + std::strerror(errno));
        ::close(in[0]);
        ::close(in[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (options.output)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!options.showErrors)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    // The child starts with SIGPIPE at its default whatever this thread has.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // A signal mask is inherited through exec, so an empty one is set explicitly instead of
    // passing on whatever this thread blocks.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (std::string& w : *words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, hence strerror(rc) below and not errno. argv
    // points into the strings of `words`, which must stay unchanged until this call is done.
    int rc = posix_spawn(&pid, program->c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    // The parent's copy of the write end must go, or the reader thread would never get end of file
    // after the child exits.
    if (options.output) ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        if (options.output) ::close(out[0]);
        setError(error, "cannot start " + program->string() + ": " + std::strerror(rc));
        return nullptr;
    }

    // From here the object owns the child and the input pipe, so the early returns below clean up
    // through its destructor, which calls stop().
    std::unique_ptr<ChildEncoder> enc(new ChildEncoder(format, input));
    enc->pid_ = pid;
    enc->program_ = (*words)[0];
    enc->stdin_ = in[1];
    enc->stall_ = options.stallMilliseconds;
    if (options.output) {
        int fd = out[0];
        auto sink = options.output;
        try {
            // The thread works on copies of fd and the sink, touches no member and closes fd
            // itself, so it needs no lock. It runs until end of file or a read error. An exception
            // leaving the sink would terminate the program.
            enc->reader_ = std::thread([fd, sink] {
                char buf[16384];
                for (;;) {
                    ssize_t n = ::read(fd, buf, sizeof buf);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    sink(buf, std::size_t(n));
                }
                ::close(fd);
            });
        } catch (const std::system_error&) {
            ::close(fd);
            setError(error, "cannot start " + program->string() + ": no thread for its output");
            return nullptr; // the destructor ends the child and reaps it
        }
    }
    // The header bypasses write(), which would convert its bytes as if they were samples.
    std::string header = wavHeader(format, std::nullopt);
    if (!enc->writeAll(header.data(), header.size())) {
        setError(error, "the encoder program ended at once: " + program->string());
        return nullptr; // the destructor reaps it
    }
    return enc;
}

ChildEncoder::~ChildEncoder() {
    stop();
}

bool ChildEncoder::writeAll(const char* data, std::size_t size) {
    if (stdin_ < 0 || failed_) return false;
    SigpipeBlock block;
    while (size > 0) {
        pollfd p{stdin_, POLLOUT, 0};
        int ready = ::poll(&p, 1, stall_);
        if (ready < 0 && errno == EINTR) continue;
        // Zero means the wait ran out, which counts as a stall; a negative result is a poll error
        // and leaves stalled_ false, so failure() words the two differently.
        if (ready <= 0) {
            failed_ = true; // hung, or poll failed
            stalled_ = ready == 0;
            return false;
        }
        ssize_t n = ::write(stdin_, data, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            if (errno == EPIPE) block.raised();
            failed_ = true;
            return false;
        }
        // A write may take only part of the data: if 4096 of 6000 bytes go in, the next round
        // sends the remaining 1904.
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool ChildEncoder::write(const void* data, std::size_t bytes) {
    if (!isActive()) return false;
    buffer_.clear();
    convertSamples(data, bytes, input_, format_, buffer_);
    return writeAll(buffer_.data(), buffer_.size());
}

// Returns true when there is no child left to wait for. waitpid can hand over a status only once,
// so exited_ and status_ keep it for later calls. ECHILD means it was collected elsewhere: the
// child counts as ended with the unknown status -1. The mutex is not recursive, so callers must
// not hold it.
bool ChildEncoder::reap(bool wait) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (exited_ || pid_ < 0) return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        exited_ = true;
        status_ = r == pid_ ? status : -1;
    }
    return exited_;
}

bool ChildEncoder::isActive() const {
    return !failed_ && stdin_ >= 0 && !reap(false);
}

int ChildEncoder::exitStatus() const {
    reap(false);
    std::lock_guard<std::mutex> lock(mutex_);
    return exited_ ? status_ : -1;
}

std::string ChildEncoder::failure() const {
    reap(false);
    bool exited = false;
    int status = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        exited = exited_;
        status = status_;
    }
    if (!exited) {
        if (!failed_) return {};
        return program_ +
               (stalled_ ? " stopped taking data" : " stopped before the end of its input");
    }
    // Tested before the signal case, because a child killed by stop() would otherwise be reported
    // as ended by signal 9.
    if (stalled_) return program_ + " stopped taking data and was ended";
    if (status != -1 && WIFSIGNALED(status))
        return program_ + " was ended by signal " + std::to_string(WTERMSIG(status));
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return program_ + " ended with exit status " + std::to_string(WEXITSTATUS(status));
    // Ended while data was still to come (its input not closed by stop()).
    if (failed_ || stdin_ >= 0) return program_ + " ended before the end of its input";
    if (status == -1) return program_ + " ended, and how is not known";
    return {};
}

// The order matters: closing the input lets the child finish, and the reader is joined last
// because its read ends only when the output pipe closes. A second call finds the input closed,
// the child reaped and the thread joined. It must not be called from the output sink, as a thread
// cannot join itself.
void ChildEncoder::stop() {
    if (stdin_ >= 0) {
        ::close(stdin_); // end of input: the encoder finishes its file
        stdin_ = -1;
    }
    if (pid_ >= 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stall_);
        while (!reap(false) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // One last look after the deadline. A child not yet reaped keeps its pid, so the kill
        // cannot hit an unrelated process.
        if (!reap(false)) {
            stalled_ = true;
            ::kill(pid_, SIGKILL);
            reap(true);
        }
    }
    if (reader_.joinable()) reader_.join();
}

} // namespace audio::encode
