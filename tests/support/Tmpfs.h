#pragma once
// A small file system of its own for a test whose disk must fill: a tmpfs
// of a given size mounted on a fresh temporary folder, unmounted (lazily,
// so a file still open cannot keep it) when the test ends. Mounting needs
// root: without it (or where the kernel refuses) mounted() is false and
// why() says so, for GTEST_SKIP.

#include "support/TempDir.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

class Tmpfs {
public:
    explicit Tmpfs(std::uint64_t bytes) {
        if (::geteuid() != 0) {
            why_ = "mounting a tmpfs needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
            0) {
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~Tmpfs() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_.path() / name; }

    // Free bytes (whole pages).
    std::uint64_t freeBytes() const {
        struct statvfs st {};
        if (::statvfs(dir_.path().c_str(), &st) != 0) return 0;
        return std::uint64_t(st.f_bfree) * st.f_frsize;
    }
    // Writes the file "filler" so that `bytes` (rounded down to whole pages)
    // stay free. False when there is less than that free already.
    bool leaveFree(std::uint64_t bytes) const {
        const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
        bytes = bytes / page * page;
        const std::uint64_t now = freeBytes();
        if (now < bytes) return false;
        const int fd = ::open((dir_.path() / "filler").c_str(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const std::vector<char> zeros(page, 'z');
        for (std::uint64_t left = now - bytes; left > 0; left -= page)
            if (::write(fd, zeros.data(), page) != ssize_t(page)) break;
        ::close(fd);
        return freeBytes() == bytes;
    }

private:
    TempDir dir_{"velmora-tmpfs"};
    bool mounted_ = false;
    std::string why_;
};

} // namespace velmora::test
