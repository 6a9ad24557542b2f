#pragma once
// The single-instance lock: an advisory flock(2) on a file named "Velmora" in
// the user's runtime folder ($XDG_RUNTIME_DIR, else a per-user folder under
// /tmp). The kernel releases it when the process ends, however it ends, so a
// crashed copy never blocks the next start.

#include <filesystem>
#include <string>

namespace velmora::platform {

class InstanceLock {
public:
    enum class Result { Acquired, AlreadyRunning, Failed };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock in the given folder (the runtime folder when empty).
    Result acquire(const std::string& name, std::filesystem::path folder = {});
    void release();

    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

    // $XDG_RUNTIME_DIR when it is set and usable, else /tmp/velmora-<uid>
    // (created with mode 0700; refused when someone else owns it).
    static std::filesystem::path runtimeFolder(std::string* error = nullptr);

private:
    int fd_ = -1;
    std::filesystem::path path_;
    std::string error_;
};

} // namespace velmora::platform
