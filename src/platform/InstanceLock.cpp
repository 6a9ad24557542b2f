/*
 * Holds an exclusive flock through an open descriptor until release() or the destructor closes it.
 * acquire() first drops a lock it already has, then settles the folder, opens the file and tries
 * the lock without waiting. Between calls, fd_ is 0 or more only while the lock is held.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

InstanceLock::~InstanceLock() {
    release();
}

std::filesystem::path InstanceLock::runtimeFolder(std::string* error) {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        struct stat st {};
        if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return xdg;
    }
    const std::filesystem::path folder = "/tmp/velmora-" + std::to_string(::getuid());
    // EEXIST is the usual case after the first start; the check below then decides whether the
    // folder can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = folder.string() + ": " + std::strerror(errno);
        return {};
    }
    struct stat st {};
    // lstat: a symlink planted by someone else must not be followed.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        if (error) *error = folder.string() + " is not a private folder of this user";
        return {};
    }
    return folder;
}

InstanceLock::Result InstanceLock::acquire(const std::string& name, std::filesystem::path folder) {
    release();
    if (folder.empty()) folder = runtimeFolder(&error_);
    if (folder.empty()) return Result::Failed;
    path_ = folder / name;
    // O_CLOEXEC keeps the descriptor out of programs started from here, which would otherwise hold
    // the lock after this process ends. O_NOFOLLOW makes a symlink in the file's place an error.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = path_.string() + ": " + std::strerror(errno);
        return Result::Failed;
    }
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Saved first, because close() may change errno.
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK) return Result::AlreadyRunning;
        error_ = path_.string() + ": " + std::strerror(err);
        return Result::Failed;
    }
    return Result::Acquired;
}

void InstanceLock::release() {
    if (fd_ >= 0) {
        ::close(fd_); // closing drops the lock; the file itself stays for the next start
        fd_ = -1;
    }
}

} // namespace velmora::platform
