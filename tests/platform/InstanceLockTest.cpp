#include "platform/InstanceLock.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using velmora::platform::InstanceLock;
namespace fs = std::filesystem;

using Folder = velmora::test::TempDir;

namespace {

// The runtime folder is looked for under a temporary folder of the test's
// own (TMPDIR, sticky and open to all like /tmp), with XDG_RUNTIME_DIR unset.
class PrivateTmp {
public:
    PrivateTmp() {
        if (const char* x = std::getenv("XDG_RUNTIME_DIR")) xdg_ = x;
        if (const char* t = std::getenv("TMPDIR")) tmp_ = t;
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", base().c_str(), 1);
        ::chmod(base().c_str(), 01777);
    }
    ~PrivateTmp() {
        if (xdg_) ::setenv("XDG_RUNTIME_DIR", xdg_->c_str(), 1);
        if (tmp_)
            ::setenv("TMPDIR", tmp_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    const fs::path& base() const { return folder_.path(); }
    fs::path usual() const { return base() / ("velmora-" + std::to_string(::getuid())); }
    // Our own fallback folders ("velmora-<uid>.XXXXXX").
    std::vector<fs::path> fallbacks() const {
        std::vector<fs::path> out;
        const std::string prefix = "velmora-" + std::to_string(::getuid()) + ".";
        for (const auto& e : fs::directory_iterator(base()))
            if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path());
        return out;
    }

private:
    Folder folder_{"velmora-lock-test"};
    std::optional<std::string> xdg_, tmp_;
};

// Runs what in a child process of another, unprivileged user; true when it
// succeeded there.
bool asUser(const char* name, const std::function<bool()>& what) {
    const passwd* user = ::getpwnam(name);
    if (!user) return false;
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
                        ::getuid() == uid && what();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A folder usable by this user alone: not a link, ours, mode 0700.
void expectPrivateFolder(const fs::path& folder) {
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    EXPECT_EQ(st.st_uid, ::getuid()) << folder;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
}

} // namespace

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

TEST(InstanceLock, ALockThatCannotBeMadeIsAFailureThatNamesTheFile) {
    Folder folder;
    fs::create_directory(folder.path() / "Velmora"); // a folder cannot be opened as the lock file
    fs::create_symlink(folder.path() / "elsewhere", folder.path() / "Linked");
    InstanceLock lock;
    EXPECT_EQ(lock.acquire("Velmora", folder.path()), InstanceLock::Result::Failed);
    EXPECT_EQ(lock.failure(), InstanceLock::Failure::LockFile);
    EXPECT_NE(lock.error().find((folder.path() / "Velmora").string()), std::string::npos)
        << lock.error();
    // A link in the lock's place is not followed.
    EXPECT_EQ(lock.acquire("Linked", folder.path()), InstanceLock::Result::Failed);
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere"));
    EXPECT_EQ(lock.acquire("Velmora", folder.path() / "missing"), InstanceLock::Result::Failed);
    EXPECT_EQ(lock.failure(), InstanceLock::Failure::LockFile);
}

TEST(InstanceLock, RuntimeFolderIsTheUsualPrivateFolderWhenItIsFree) {
    PrivateTmp tmp;
    std::string error, notice;
    const fs::path folder = InstanceLock::runtimeFolder(&error, &notice);
    ASSERT_FALSE(folder.empty()) << error;
    EXPECT_EQ(folder, tmp.usual());
    EXPECT_TRUE(notice.empty()) << notice;
    expectPrivateFolder(folder);
    EXPECT_EQ(InstanceLock::runtimeFolder(), folder);
}

TEST(InstanceLock, ARuntimeDirOpenToOthersIsPassedOver) {
    PrivateTmp tmp;
    Folder open{"velmora-xdg"};
    fs::permissions(open.path(), fs::perms::all);
    ::setenv("XDG_RUNTIME_DIR", open.path().c_str(), 1);
    std::string notice;
    EXPECT_EQ(InstanceLock::runtimeFolder(nullptr, &notice), tmp.usual());
    EXPECT_NE(notice.find("XDG_RUNTIME_DIR"), std::string::npos) << notice;
    fs::permissions(open.path(), fs::perms::owner_all);
    EXPECT_EQ(InstanceLock::runtimeFolder(), open.path());
}

// Another local user (nobody) takes the usual name first, with a folder or
// with links; or the name is ours but unfit. The player's lock goes to a
// private folder of its own, every start finds the same one (so a second
// start still meets the first's lock and socket), and what was planted is
// neither followed nor changed.
TEST(InstanceLock, AUsualNameThatIsNotOursFallsBackToAPrivateFolderAllCopiesShare) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    if (!::getpwnam("nobody")) GTEST_SKIP() << "no user nobody";
    struct Case {
        const char* what;
        std::function<bool(const fs::path& usual, const fs::path& victim)> plantAsNobody;
        std::function<void(const fs::path& usual)> plantAsUs;
        const char* reason;
    };
    const Case cases[] = {
        {"another user's folder",
         [](const fs::path& usual, const fs::path&) { return ::mkdir(usual.c_str(), 0777) == 0; },
         {},
         "belongs to another user (nobody)"},
        {"another user's private folder",
         [](const fs::path& usual, const fs::path&) { return ::mkdir(usual.c_str(), 0700) == 0; },
         {},
         "belongs to another user"},
        {"a link to a private folder of ours",
         [](const fs::path& usual, const fs::path& victim) {
             return ::symlink(victim.c_str(), usual.c_str()) == 0;
         },
         {},
         "symbolic link (of nobody)"},
        {"a dangling link",
         [](const fs::path& usual, const fs::path& victim) {
             return ::symlink((victim / "nothing").c_str(), usual.c_str()) == 0;
         },
         {},
         "symbolic link"},
        {"our own folder open to all",
         {},
         [](const fs::path& usual) {
             ::mkdir(usual.c_str(), 0700);
             ::chmod(usual.c_str(), 0777);
         },
         "open to other users (mode 0777)"},
        {"a file of ours",
         {},
         [](const fs::path& usual) { ::close(::open(usual.c_str(), O_CREAT | O_WRONLY, 0600)); },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateTmp tmp;
        Folder victim{"velmora-victim"};    // a private folder of ours elsewhere
        const fs::path usual = tmp.usual(); // named here: the child's uid differs
        if (c.plantAsNobody) {
            ASSERT_TRUE(asUser("nobody", [&] { return c.plantAsNobody(usual, victim.path()); }));
        }
        if (c.plantAsUs) c.plantAsUs(tmp.usual());
        struct stat planted {};
        ASSERT_EQ(::lstat(tmp.usual().c_str(), &planted), 0);

        std::string error, notice;
        const fs::path folder = InstanceLock::runtimeFolder(&error, &notice);
        ASSERT_FALSE(folder.empty()) << error;
        EXPECT_NE(folder, tmp.usual());
        EXPECT_EQ(folder.parent_path(), tmp.base());
        expectPrivateFolder(folder);
        EXPECT_NE(notice.find(tmp.usual().string()), std::string::npos) << notice;
        EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;

        // The next start agrees: the first copy's lock stops the second.
        InstanceLock first, second;
        ASSERT_EQ(first.acquire("Velmora"), InstanceLock::Result::Acquired) << first.error();
        EXPECT_EQ(first.path(), folder / "Velmora");
        EXPECT_EQ(second.acquire("Velmora"), InstanceLock::Result::AlreadyRunning);
        EXPECT_EQ(tmp.fallbacks(), std::vector<fs::path>{folder});

        // What was planted is as it was, and nothing went through a link.
        struct stat after {};
        ASSERT_EQ(::lstat(tmp.usual().c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, planted.st_mode);
        EXPECT_EQ(after.st_uid, planted.st_uid);
        EXPECT_TRUE(fs::is_empty(victim.path()));
        if (S_ISDIR(planted.st_mode)) {
            EXPECT_TRUE(fs::is_empty(tmp.usual()));
        }
    }
}

// A fallback folder someone else makes with our pattern of names is not ours
// and is passed over too.
TEST(InstanceLock, AnotherUsersFolderWithTheFallbackNameIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    if (!::getpwnam("nobody")) GTEST_SKIP() << "no user nobody";
    PrivateTmp tmp;
    const fs::path decoy = tmp.base() / ("velmora-" + std::to_string(::getuid()) + ".000000");
    const fs::path usual = tmp.usual();
    ASSERT_TRUE(asUser("nobody", [&] {
        return ::mkdir(usual.c_str(), 0700) == 0 && ::mkdir(decoy.c_str(), 0700) == 0;
    }));
    const fs::path folder = InstanceLock::runtimeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder, decoy);
    expectPrivateFolder(folder);
}

// Copies that start at the same moment, with the usual name taken, still
// settle on one folder.
TEST(InstanceLock, CopiesStartingTogetherShareOneFallbackFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    if (!::getpwnam("nobody")) GTEST_SKIP() << "no user nobody";
    PrivateTmp tmp;
    const fs::path usual = tmp.usual();
    ASSERT_TRUE(asUser("nobody", [&] { return ::mkdir(usual.c_str(), 0700) == 0; }));
    int go[2], answers[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(answers), 0);
    constexpr int kCopies = 8;
    std::vector<pid_t> copies;
    for (int i = 0; i < kCopies; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char start;
            if (::read(go[0], &start, 1) != 0) ::_exit(2); // all start when the pipe closes
            const std::string folder = InstanceLock::runtimeFolder().string() + "\n";
            const bool ok =
                ::write(answers[1], folder.data(), folder.size()) == ssize_t(folder.size());
            ::_exit(ok ? 0 : 1);
        }
        copies.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    ::close(answers[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(answers[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(n));
    ::close(answers[0]);
    for (const pid_t pid : copies)
        ::waitpid(pid, nullptr, 0);
    const std::vector<fs::path> made = tmp.fallbacks();
    ASSERT_EQ(made.size(), 1u) << said;
    std::string expected;
    for (int i = 0; i < kCopies; ++i)
        expected += made[0].string() + "\n";
    EXPECT_EQ(said, expected);
}
