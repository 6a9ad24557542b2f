/*
 * Exercises the lock that keeps a second instance from starting, using temporary folders, and the
 * choice of folder when the environment names none.
 */
#include "platform/InstanceLock.h"

#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using velmora::platform::InstanceLock;
namespace fs = std::filesystem;

using Folder = velmora::test::TempDir;

TEST(InstanceLock, OneHolderAtATime) {
    Folder folder;
    InstanceLock first, second;
    EXPECT_EQ(first.acquire("Velmora", folder.path()), InstanceLock::Result::Acquired);
    // Both objects live in one process, so the lock must also exclude holders there; a POSIX fcntl
    // record lock would not.
    EXPECT_EQ(second.acquire("Velmora", folder.path()), InstanceLock::Result::AlreadyRunning);
    first.release();
    EXPECT_EQ(second.acquire("Velmora", folder.path()), InstanceLock::Result::Acquired);
    EXPECT_EQ(second.path(), folder.path() / "Velmora");
}

TEST(InstanceLock, ALockThatCannotBeMadeIsAFailure) {
    Folder folder;
    fs::create_directory(folder.path() / "Velmora"); // a folder cannot be opened as the lock file
    InstanceLock lock;
    EXPECT_EQ(lock.acquire("Velmora", folder.path()), InstanceLock::Result::Failed);
    EXPECT_FALSE(lock.error().empty());
    // The folder must exist already; acquire does not create it.
    EXPECT_EQ(lock.acquire("Velmora", folder.path() / "missing"), InstanceLock::Result::Failed);
}

TEST(InstanceLock, RuntimeFolderFallsBackToAPrivateFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because changing the environment can invalidate the pointer from getenv.
    const std::string keep = saved ? saved : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    std::string error;
    const fs::path folder = InstanceLock::runtimeFolder(&error);
    // Restored before the ASSERT, which returns early on failure and would leave the variable
    // unset for later tests.
    if (saved) ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    ASSERT_FALSE(folder.empty()) << error;
    EXPECT_EQ(folder, fs::path("/tmp/velmora-" + std::to_string(::getuid())));
    // The mask drops the set-id and sticky bits, leaving exactly 0700 to match.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}
