#include "common/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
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
} // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target)
    : target_(resolveLink(std::move(target))), temp_(target_.string() + "~") {}

AtomicFileWriter::~AtomicFileWriter() {
    abandon();
}

bool AtomicFileWriter::fail(const std::string& what) {
    const int err = errno;
    error_ = what + " \"" + target_.string() + "\": " + std::strerror(err);
    failed_ = true;
    abandon();
    return false;
}

bool AtomicFileWriter::open() {
    abandon();
    failed_ = false;
    error_.clear();
    // O_NOFOLLOW: a planted symlink named like our temporary file must not
    // redirect the write elsewhere.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) return fail("Cannot create a temporary file for");
    tempExists_ = true;
    return true;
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
    const std::filesystem::path dir = target_.has_parent_path() ? target_.parent_path() : ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void AtomicFileWriter::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (tempExists_) {
        ::unlink(temp_.c_str());
        tempExists_ = false;
    }
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view content,
                         std::string* error) {
    AtomicFileWriter writer(target);
    const bool ok = writer.open() && writer.write(content) && writer.commit();
    if (!ok && error) *error = writer.error();
    return ok;
}

bool readWholeFile(const std::filesystem::path& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace velmora
