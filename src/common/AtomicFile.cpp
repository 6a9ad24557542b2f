#include "common/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {
// A target that is a symbolic link (a dotfile set-up, say) is replaced where
// the link points, so the link itself survives the save.
std::filesystem::path resolveLink(std::filesystem::path target) {
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec)) {
        auto real = std::filesystem::weakly_canonical(target, ec);
        if (!ec) return real;
    }
    return target;
}

constexpr std::string_view kTempMarker = ".velmora-";
constexpr std::size_t kTempRandomLength = 6;
constexpr std::string_view kTempAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kNameMax = 255;

// ".NAME.velmora-" for a target named NAME; a long name is cut (at a UTF-8
// character boundary) so the temporary name stays within the file system's limit.
std::string temporaryPrefix(const std::filesystem::path& target) {
    std::string name = target.filename().string();
    const std::size_t room = kNameMax - 1 - kTempMarker.size() - kTempRandomLength;
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return "." + name + std::string(kTempMarker);
}

bool isOurTemporary(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kTempRandomLength || name.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : name.substr(prefix.size()))
        if (kTempAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}() ^
                                                  (std::uint64_t(::getpid()) << 32)};
    std::uniform_int_distribution<std::size_t> pick(0, kTempAlphabet.size() - 1);
    std::string out(kTempRandomLength, ' ');
    for (char& c : out)
        c = kTempAlphabet[pick(generator)];
    return out;
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

std::string describe(const char* what, const std::filesystem::path& path, int err) {
    return std::string(what) + " \"" + path.string() + "\": " + std::strerror(err);
}
} // namespace

bool mayReplaceFile(const std::filesystem::path& path, std::string* error) {
    struct stat st {};
    int err = 0;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true; // a new file
        err = errno;
    } else if (S_ISDIR(st.st_mode)) {
        err = EISDIR;
    } else if (::access(path.c_str(), W_OK) != 0) {
        err = errno;
    } else if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        // Root passes access(2) on every file; a file without any write bit
        // was made read-only on purpose and is refused for everyone alike.
        err = EACCES;
    } else {
        return true;
    }
    if (error) *error = describe("Cannot replace", path, err);
    errno = err;
    return false;
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target)
    : target_(resolveLink(std::move(target))) {}

AtomicFileWriter::~AtomicFileWriter() {
    abandon();
}

bool AtomicFileWriter::fail(const std::string& what) {
    return failWith(errno, what);
}

bool AtomicFileWriter::failWith(int err, const std::string& what) {
    error_ = describe(what.c_str(), target_, err);
    failed_ = true;
    abandon();
    return false;
}

// A temporary of ours whose writer still runs holds a lock on it; one left by
// a killed save holds none (the kernel dropped it) and is removed. Files that
// only look similar (other names, links, folders) are never touched.
void AtomicFileWriter::removeStaleTemporaries() const {
    const std::filesystem::path folder = folderOf(target_);
    const std::string prefix = temporaryPrefix(target_);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isOurTemporary(entry->d_name, prefix)) continue;
        const std::filesystem::path stale = folder / entry->d_name;
        struct stat named {};
        if (::lstat(stale.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
        const int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(stale.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

bool AtomicFileWriter::open() {
    abandon();
    failed_ = false;
    error_.clear();
    std::string why;
    if (!mayReplaceFile(target_, &why)) {
        error_ = why;
        failed_ = true;
        return false;
    }
    removeStaleTemporaries();
    // The temporary starts with the target's permission bits (or the usual
    // ones for a new file), so a private file's new content is never readable
    // by others while it is written.
    struct stat st {};
    const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0666;
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : "";
    const std::string prefix = temporaryPrefix(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = folder / (prefix + randomSuffix());
        // O_EXCL: never opens an existing file, nor follows a planted link.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            temp_ = candidate;
            tempExists_ = true;
            // Marks the temporary as in use for another save's stale clean-up.
            ::flock(fd_, LOCK_EX | LOCK_NB);
            return true;
        }
        if (errno != EEXIST) break;
    }
    return fail("Cannot create a temporary file for");
}

bool AtomicFileWriter::write(std::string_view data) {
    return write(data.data(), data.size());
}

bool AtomicFileWriter::write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("Cannot write");
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0 || failed_) return false;
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        // Keep the file's permission bits, and its owner where we may set it.
        if (::fchmod(fd_, st.st_mode & 07777) != 0) return fail("Cannot set permissions of");
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
            // Not permitted for other owners: the file stays ours, which is what
            // an editor saving the file would leave too.
        }
    }
    if (::fsync(fd_) != 0) return fail("Cannot write");
    if (::close(fd_) != 0) {
        fd_ = -1;
        return fail("Cannot write");
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail("Cannot replace");
    tempExists_ = false;
    // Make the rename itself durable.
    const int dfd = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void AtomicFileWriter::abandon() {
    const int saved = errno;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (tempExists_) {
        ::unlink(temp_.c_str());
        tempExists_ = false;
    }
    errno = saved;
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view content,
                         std::string* error) {
    AtomicFileWriter writer(target);
    const bool ok = writer.open() && writer.write(content) && writer.commit();
    if (!ok && error) *error = writer.error();
    return ok;
}

namespace {
bool readFailure(const std::filesystem::path& path, int err, std::string* error) {
    if (error) *error = describe("Cannot read", path, err);
    errno = err;
    return false;
}
} // namespace

bool readWholeFile(const std::filesystem::path& path, std::string& content, std::string* error) {
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return readFailure(path, errno, error);
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            return readFailure(path, EISDIR, error);
        }
        if (S_ISREG(st.st_mode) && st.st_size > 0) content.reserve(std::size_t(st.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            content.append(buffer, std::size_t(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        content.clear();
        return readFailure(path, err, error);
    }
    ::close(fd);
    return true;
}

bool checkReadable(const std::filesystem::path& path, std::string* error) {
    // O_NONBLOCK: a pipe with no writer yet must not hang the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return readFailure(path, errno, error);
    char byte = 0;
    ssize_t n;
    do {
        n = ::read(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    const int err = errno;
    ::close(fd);
    if (n < 0 && err != EAGAIN) return readFailure(path, err, error);
    return true;
}

} // namespace velmora
