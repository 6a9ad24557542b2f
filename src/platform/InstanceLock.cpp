#include "platform/InstanceLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::platform {
namespace {

constexpr std::size_t kUniqueSuffix = 6; // the XXXXXX of mkdtemp

std::string errnoText(int err) {
    return std::strerror(err);
}

bool outOfResources(int err) {
    return err == ENOMEM || err == EMFILE || err == ENFILE || err == ENOLCK;
}

std::string userName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// Empty when path is a folder of this user's that no one else may enter:
// not a symbolic link (never followed), owned by uid, no access for the group
// or others. Otherwise what is wrong with it, in words.
std::string privateFolderProblem(const std::string& path, uid_t uid) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode))
                return "is a symbolic link (of " + userName(st.st_uid) + "), which is not followed";
            if (!S_ISDIR(st.st_mode)) return "is not a folder";
            if (st.st_uid != uid) return "belongs to another user (" + userName(st.st_uid) + ")";
        }
        return "cannot be opened: " + errnoText(err);
    }
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    const int err = errno;
    ::close(fd);
    if (!statted) return "cannot be examined: " + errnoText(err);
    if (st.st_uid != uid) return "belongs to another user (" + userName(st.st_uid) + ")";
    if ((st.st_mode & 077) != 0)
        return "is open to other users (mode " + modeText(st.st_mode) + ")";
    return {};
}

std::filesystem::path temporaryBase() {
    if (const char* t = std::getenv("TMPDIR"); t && *t == '/') return t;
    return "/tmp";
}

// The first, by name, of this user's private fallback folders in base.
std::optional<std::string> firstOwnFallback(const std::filesystem::path& base,
                                            const std::string& prefix, uid_t uid) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.size() == prefix.size() + kUniqueSuffix && name.starts_with(prefix))
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = (base / name).string();
        if (privateFolderProblem(path, uid).empty()) return path;
    }
    return std::nullopt;
}

// An advisory lock on a folder, waited for a little while at most: anyone
// may open /tmp and hold such a lock, and that must not stop a start.
class BaseLock {
public:
    explicit BaseLock(const std::filesystem::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        for (int tries = 0; fd_ >= 0 && tries < kTries; ++tries) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            ::usleep(kPauseUs);
        }
    }
    ~BaseLock() {
        if (fd_ >= 0) ::close(fd_); // drops the lock
    }
    BaseLock(const BaseLock&) = delete;
    BaseLock& operator=(const BaseLock&) = delete;
    bool held() const { return held_; }

private:
    static constexpr int kTries = 200;     // 2 s in all
    static constexpr int kPauseUs = 10000; // between tries
    int fd_;
    bool held_ = false;
};

} // namespace

InstanceLock::~InstanceLock() {
    release();
}

std::filesystem::path InstanceLock::runtimeFolder(std::string* error, std::string* notice) {
    const uid_t uid = ::getuid();
    std::string passedOver;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        // The session's own folder: set by the user's login, so it may be a
        // link; it must still be the user's and closed to others' writes.
        struct stat st {};
        if (*xdg == '/' && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
            (st.st_mode & 022) == 0)
            return xdg;
        passedOver = std::string("XDG_RUNTIME_DIR (") + xdg + ") is not a private folder; ";
    }

    const std::filesystem::path base = temporaryBase();
    const std::string usual = (base / ("velmora-" + std::to_string(uid))).string();
    std::string problem;
    if (::mkdir(usual.c_str(), 0700) != 0 && errno != EEXIST)
        problem = "cannot be made: " + errnoText(errno);
    else
        problem = privateFolderProblem(usual, uid);
    if (problem.empty()) {
        if (notice && !passedOver.empty()) *notice = passedOver + "using " + usual;
        return usual;
    }

    // Someone else holds the usual name, or it is not fit for use: it is left
    // as it is, and one of our own folders with a unique name is used.
    const std::string prefix = "velmora-" + std::to_string(uid) + ".";
    const auto tell = [&](const std::string& used) {
        if (notice) *notice = passedOver + usual + " " + problem + "; using " + used;
        return std::filesystem::path(used);
    };
    // Copies starting together look and make under an advisory lock on the
    // temporary folder itself, so that they make one folder, not one each.
    const BaseLock serialised(base);
    if (const auto found = firstOwnFallback(base, prefix, uid)) return tell(*found);
    std::string made = (base / (prefix + std::string(kUniqueSuffix, 'X'))).string();
    if (::mkdtemp(made.data()) == nullptr) {
        if (error)
            *error = passedOver + "the runtime folder " + usual + " " + problem + ", and no " +
                     "private folder can be made in " + base.string() + ": " + errnoText(errno);
        return {};
    }
    if (!serialised.held()) {
        // Someone kept the lock from us: another copy may have made one at the
        // same time; the first by name wins.
        const auto first = firstOwnFallback(base, prefix, uid);
        if (first && *first != made) {
            ::rmdir(made.c_str());
            return tell(*first);
        }
    }
    return tell(made);
}

InstanceLock::Result InstanceLock::acquire(const std::string& name, std::filesystem::path folder) {
    release();
    error_.clear();
    notice_.clear();
    failure_ = Failure::None;
    const auto fail = [this](Failure why, std::string text) {
        failure_ = why;
        error_ = std::move(text);
        return Result::Failed;
    };
    if (folder.empty()) folder = runtimeFolder(&error_, &notice_);
    if (folder.empty()) return fail(Failure::Folder, error_);
    path_ = folder / name;
    // O_NOFOLLOW: a link in the lock's place is refused, never followed.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        const int err = errno;
        return fail(outOfResources(err) ? Failure::Resources : Failure::LockFile,
                    "the lock file " + path_.string() + " cannot be opened: " + errnoText(err));
    }
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK) return Result::AlreadyRunning;
        return fail(outOfResources(err) ? Failure::Resources : Failure::LockFile,
                    "the lock file " + path_.string() + " cannot be locked: " + errnoText(err));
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
