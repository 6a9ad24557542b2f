#pragma once
// The single-instance lock: an advisory flock(2) on a file named "Velmora" in
// the user's runtime folder. The kernel releases it when the process ends,
// however it ends, so a crashed copy never blocks the next start.
//
// The runtime folder is $XDG_RUNTIME_DIR when it is set and private to the
// user. Otherwise it is a folder under $TMPDIR (default /tmp): the usual name
// "velmora-<uid>", or, when another user (or anything else) holds that name,
// one of this user's own "velmora-<uid>.XXXXXX" folders. Every candidate is
// opened without following a symbolic link and is used only when it is a
// folder owned by this user that no other user may read or write (mode 0700).
// Two copies of one user agree on the folder: the usual name when it is ours,
// else the first (by name) of our own fallback folders; only when there is
// none is one made (mkdtemp), and a copy that made one while another copy
// made a folder that sorts first takes that one and removes its own.

#include <filesystem>
#include <string>

namespace velmora::platform {

class InstanceLock {
public:
    enum class Result { Acquired, AlreadyRunning, Failed };
    // Why a lock could not be taken.
    enum class Failure {
        None,
        Folder,    // no private runtime folder could be found or made
        LockFile,  // the lock file in it cannot be opened or locked
        Resources, // the system is out of memory, file descriptors or locks
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock in the given folder (the runtime folder when empty).
    Result acquire(const std::string& name, std::filesystem::path folder = {});
    void release();

    // After Failed: the cause in words, naming the folder or file.
    const std::string& error() const { return error_; }
    Failure failure() const { return failure_; }
    // After acquire: why the usual runtime folder was passed over (empty when
    // it was not).
    const std::string& notice() const { return notice_; }
    const std::filesystem::path& path() const { return path_; }

    // The runtime folder, created when needed; empty with the reason in
    // *error when there is none. *notice says why the usual one was passed
    // over, when it was.
    static std::filesystem::path runtimeFolder(std::string* error = nullptr,
                                               std::string* notice = nullptr);

private:
    int fd_ = -1;
    std::filesystem::path path_;
    std::string error_;
    std::string notice_;
    Failure failure_ = Failure::None;
};

} // namespace velmora::platform
