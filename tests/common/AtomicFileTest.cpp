/*
 * Checks saving files through a temporary in the same folder, and reading files with a stated
 * reason when that fails. An AtomicFileWriter is opened, written and committed in that order; its
 * content reaches the target at the commit, and a writer destroyed before that removes its
 * temporary. writeFileAtomically does a whole save in one call. Many tests compare the full set of
 * names in a fresh folder, which exposes a temporary left behind. The read tests pass unreadable
 * paths to each reader and then check that the settings save refuses to overwrite them.
 */
#include "common/AtomicFile.h"
#include "common/ConfigTable.h"
#include "common/ProfileFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::TempDir;
namespace fs = std::filesystem;

namespace {
// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns a string. After a failed read the test goes on with whatever s holds.
std::string slurp(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(readWholeFile(p, s));
    return s;
}

// The names in a folder.
std::set<std::string> namesIn(const fs::path& dir) {
    // A set, because the iterator promises no order. Names with a leading dot are listed too, so a
    // left-over temporary shows up.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// The effective user is the one whose rights count when a file is opened.
bool isRoot() {
    return ::geteuid() == 0;
}
} // namespace

TEST(AtomicFile, ReplacesContentAndKeepsPermissions) {
    TempDir dir;
    const fs::path file = dir.path() / "config.ini";
    ASSERT_TRUE(writeFileAtomically(file, "old\n"));
    ::chmod(file.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "new\n", &error)) << error;
    EXPECT_EQ(slurp(file), "new\n");
    struct stat st {};
    ::stat(file.c_str(), &st);
    // The mask drops the file-type bits and leaves the permissions. The new content arrives by way
    // of another file, so the old mode has to be carried over to it.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"config.ini"});
}

TEST(AtomicFile, AFailedWriteReportsAndLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempDir dir;
    const fs::path file = dir.path() / "config.ini";
    ASSERT_TRUE(writeFileAtomically(file, "old\n"));
    ::chmod(dir.path().c_str(), 0500); // no new files in the folder
    std::string error;
    EXPECT_FALSE(writeFileAtomically(file, "new\n", &error));
    EXPECT_NE(error.find("config.ini"), std::string::npos) << error;
    // Mode 0500 still lets the owner list and enter the folder, so the old file can be read back.
    EXPECT_EQ(slurp(file), "old\n");
}

TEST(AtomicFile, AWriteFailingHalfwayLeavesTheOldFileAndNoTemporary) {
    // A file-size limit makes the write fail part way, as a full disk would.
    TempDir dir;
    const fs::path file = dir.path() / "config.ini";
    ASSERT_TRUE(writeFileAtomically(file, "old\n"));
    // Kept so that the limit can be put back; it applies to the whole test process, not just to
    // this file.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // write() fail with an error instead, so this must come before the limit is lowered.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit changes. Lowering the hard one could not be undone without privileges.
    // At 64 bytes, the 4096-byte save below must fail after it has begun.
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    // The result is stored and checked later, so that the limit and the signal handler are
    // restored before any check can print or leave the test.
    const bool ok = writeFileAtomically(file, std::string(4096, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(slurp(file), "old\n");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"config.ini"});
}

TEST(AtomicFile, FilesNamedLikeTemporariesSurviveAndOnlyOurStaleOneIsRemoved) {
    TempDir dir;
    const fs::path song = dir.path() / "song.mp3";
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // The 16 bytes are the 15 spelled out plus the literal's own terminator.
    const std::string backup("ID3\x03\0\0backup\xFF\xFB\0", 16);
    ASSERT_TRUE(writeFileAtomically(song, "old"));
    ASSERT_TRUE(writeFileAtomically(dir.path() / "song.mp3~", backup)); // an editor's backup
    ASSERT_TRUE(writeFileAtomically(dir.path() / "victim", "untouched"));
    // What a killed save of song.mp3 leaves, and names that only look like it.
    ASSERT_TRUE(writeFileAtomically(dir.path() / ".song.mp3.velmora-Ab3xZ9", "stale"));
    // Five characters after the dash instead of six, so it is not one of our temporaries.
    ASSERT_TRUE(writeFileAtomically(dir.path() / ".song.mp3.velmora-Ab3xZ", "short"));
    // The right form, but it belongs to another target, so a save of song.mp3 must leave it.
    ASSERT_TRUE(writeFileAtomically(dir.path() / ".other.mp3.velmora-Ab3xZ9", "other file's"));
    // These two names match in full, but one is a link and the other a folder. A matching name
    // alone must not be enough for removal, and the file behind the link must survive as well.
    fs::create_symlink(dir.path() / "victim", dir.path() / ".song.mp3.velmora-LINK00");
    fs::create_directory(dir.path() / ".song.mp3.velmora-DIR000");

    std::string error;
    ASSERT_TRUE(writeFileAtomically(song, "new", &error)) << error;
    EXPECT_EQ(slurp(song), "new");
    EXPECT_EQ(slurp(dir.path() / "song.mp3~"), backup);
    EXPECT_EQ(slurp(dir.path() / "victim"), "untouched");
    // Of all the names made above, only .song.mp3.velmora-Ab3xZ9 is gone.
    EXPECT_EQ(namesIn(dir.path()),
              (std::set<std::string>{"song.mp3", "song.mp3~", "victim", ".song.mp3.velmora-Ab3xZ",
                                     ".other.mp3.velmora-Ab3xZ9", ".song.mp3.velmora-LINK00",
                                     ".song.mp3.velmora-DIR000"}));
}

// The counterpart of the stale file above: a second save of the same target runs while the first
// writer is still open, and must not take its temporary for a left-over.
TEST(AtomicFile, ATemporaryOfASaveStillRunningIsLeftAlone) {
    TempDir dir;
    const fs::path file = dir.path() / "Playlist.vpl";
    AtomicFileWriter first(file);
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(first.write("first"));
    ASSERT_TRUE(writeFileAtomically(file, "second"));
    EXPECT_TRUE(fs::exists(first.temporaryPath()));
    // The commit that comes last wins, so "first" replaces the "second" already in place.
    ASSERT_TRUE(first.commit()) << first.error();
    EXPECT_EQ(slurp(file), "first");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"Playlist.vpl"});
}

TEST(AtomicFile, TargetsThatMayNotBeReplacedAreRefusedAndUnchanged) {
    // The same for root and for a user: root passes every access(2) check.
    struct Case {
        const char* name;
        // Sets up the target inside the given empty folder.
        std::function<fs::path(const fs::path&)> make; // returns the path to save to
        const char* reason;
        // Gets the folder, not the target, because what must be unchanged may be another file,
        // such as the one behind a link.
        std::function<void(const fs::path&)> unchanged;
    };
    const Case cases[] = {
        {"read-only file",
         [](const fs::path& d) {
             EXPECT_TRUE(writeFileAtomically(d / "config.ini", "old\n"));
             ::chmod((d / "config.ini").c_str(), 0444);
             return d / "config.ini";
         },
         "Permission denied",
         [](const fs::path& d) {
             EXPECT_EQ(slurp(d / "config.ini"), "old\n");
             struct stat st {};
             ::stat((d / "config.ini").c_str(), &st);
             EXPECT_EQ(st.st_mode & 0777, 0444u);
         }},
        {"link to a read-only file",
         [](const fs::path& d) {
             // The link itself can be followed by anyone; it is the mode of the file behind it,
             // 0440, that must cause the refusal.
             EXPECT_TRUE(writeFileAtomically(d / "real.vpl", "old"));
             ::chmod((d / "real.vpl").c_str(), 0440);
             fs::create_symlink(d / "real.vpl", d / "Playlist.vpl");
             return d / "Playlist.vpl";
         },
         "Permission denied",
         [](const fs::path& d) {
             EXPECT_EQ(slurp(d / "real.vpl"), "old");
             EXPECT_TRUE(fs::is_symlink(d / "Playlist.vpl"));
         }},
        {"folder",
         [](const fs::path& d) {
             fs::create_directories(d / "config.ini" / "inside");
             return d / "config.ini";
         },
         "Is a directory",
         [](const fs::path& d) { EXPECT_TRUE(fs::is_directory(d / "config.ini" / "inside")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path target = c.make(dir.path());
        // Taken after make, so it holds the case's own files and any extra name later is a
        // left-over.
        const std::set<std::string> before = namesIn(dir.path());
        // The check made in advance must agree with the save itself.
        EXPECT_FALSE(mayReplaceFile(target));
        std::string error;
        EXPECT_FALSE(writeFileAtomically(target, "new\n", &error));
        // Looks for the folder's path only, which fits whether the message names a link or the
        // file behind it.
        EXPECT_NE(error.find(dir.path().string()), std::string::npos) << error; // names the file
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        c.unchanged(dir.path());
        EXPECT_EQ(namesIn(dir.path()), before); // no temporary left behind
    }
}

TEST(AtomicFile, ALongNameStillGetsATemporaryBesideIt) {
    TempDir dir;
    std::string name;
    // Stops at 246 bytes, and .vpl makes 250. A dot in front and .velmora- with six characters
    // behind would give 266, over the usual limit of 255 bytes for a name, so the temporary's name
    // has to be shortened.
    while (name.size() < 245)
        name += "\xC3\xA9"; // "é": the temporary's name must not cut it in half
    name += ".vpl";
    const fs::path file = dir.path() / name;
    ASSERT_TRUE(writeFileAtomically(file, "old"));
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "new", &error)) << error;
    EXPECT_EQ(slurp(file), "new");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{name});
}

// Putting a new file in the link's own place would turn config.ini into a regular file and leave
// real.ini with the old text.
TEST(AtomicFile, ASymlinkedTargetIsWrittenThroughAndStaysALink) {
    TempDir dir;
    const fs::path real = dir.path() / "real.ini";
    const fs::path link = dir.path() / "config.ini";
    ASSERT_TRUE(writeFileAtomically(real, "old\n"));
    fs::create_symlink(real, link);
    ASSERT_TRUE(writeFileAtomically(link, "new\n"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(real), "new\n");
}

// The inner block ends without a commit, so the writer's destructor has to clean up, and the
// target never comes into being.
TEST(AtomicFile, AbandonedWriterRemovesItsTemporary) {
    TempDir dir;
    const fs::path file = dir.path() / "x.bin";
    {
        AtomicFileWriter w(file);
        ASSERT_TRUE(w.open());
        ASSERT_TRUE(w.write("partial"));
        EXPECT_TRUE(fs::exists(w.temporaryPath()));
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// Files that cannot be read, and the reason each reader must give (also as root).
struct Unreadable {
    const char* name;
    std::function<fs::path(const fs::path&)> make;
    int err;
};

std::vector<Unreadable> unreadableFiles() {
    std::vector<Unreadable> cases = {
        {"folder",
         [](const fs::path& d) {
             fs::create_directory(d / "config.ini");
             return d / "config.ini";
         },
         EISDIR},
        {"link to /proc/self/mem",
         [](const fs::path& d) {
             // Opening this file works, but the first read, at address 0 where nothing is mapped,
             // fails with EIO. It covers a failure of the read rather than of the open.
             fs::create_symlink("/proc/self/mem", d / "config.ini");
             return d / "config.ini";
         },
         EIO},
        {"link loop",
         [](const fs::path& d) {
             // A link to itself, which can never be resolved.
             fs::create_symlink(d / "config.ini", d / "config.ini");
             return d / "config.ini";
         },
         ELOOP},
    };
    // Root may read a file whatever its mode, so this case would not fail there.
    if (!isRoot())
        cases.push_back({"no read permission",
                         [](const fs::path& d) {
                             EXPECT_TRUE(writeFileAtomically(d / "config.ini", "[a]\nb=1\n"));
                             ::chmod((d / "config.ini").c_str(), 0200);
                             return d / "config.ini";
                         },
                         EACCES});
    return cases;
}

TEST(ReadFailures, EveryReaderGivesTheReasonAndNoneThrows) {
    for (const Unreadable& c : unreadableFiles()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = c.make(dir.path());
        const std::string reason = std::strerror(c.err);

        // Starts with old text to show that a failed read empties the string instead of leaving
        // it.
        std::string content = "stale", error;
        // Cleared so that a value left by the setup cannot pass for the reader's own.
        errno = 0;
        EXPECT_FALSE(readWholeFile(path, content, &error));
        EXPECT_EQ(errno, c.err);
        EXPECT_TRUE(content.empty());
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;

        error.clear();
        EXPECT_FALSE(checkReadable(path, &error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;

        // Settings: the defaults, with the reason.
        error.clear();
        const ProfileFile profile = ProfileFile::load(path, &error);
        EXPECT_TRUE(profile.sections().empty());
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        error.clear();
        const ConfigReader config = ConfigReader::open(path, {1920, 1080}, &error);
        // 82 is the default volume, so an unreadable file still gives a usable configuration.
        EXPECT_EQ(config.integer(ConfigKey::PlaybackVolume), 82);
        EXPECT_NE(error.find(reason), std::string::npos) << error;

        // The exit save does not replace what it could not read.
        const std::set<std::string> before = namesIn(dir.path());
        // symlink_status looks at the link itself, so a link replaced by a regular file would be
        // noticed, and a link loop can be examined too.
        const fs::file_type typeBefore = fs::symlink_status(path).type();
        error.clear();
        // In the case without read permission the file may still be written, so the refusal has to
        // come from its being unreadable. Saving here would replace the user's settings with
        // defaults.
        EXPECT_FALSE(writeConfigFile(path, config.readAll(), &error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_EQ(namesIn(dir.path()), before);
        EXPECT_EQ(fs::symlink_status(path).type(), typeBefore);
    }
}

TEST(ReadFailures, AMissingFileIsTheFirstStartNotAnError) {
    TempDir dir;
    const fs::path path = dir.path() / "config.ini";
    std::string content, error;
    errno = 0;
    EXPECT_FALSE(readWholeFile(path, content, &error));
    EXPECT_EQ(errno, ENOENT);
    // The failed read may have left a message; the calls below must add none, because a missing
    // settings file is no error to them.
    error.clear();
    EXPECT_TRUE(ProfileFile::load(path, &error).sections().empty());
    EXPECT_EQ(error, "");
    const ConfigReader config = ConfigReader::open(path, {1920, 1080}, &error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(writeConfigFile(path, config.readAll(), &error)) << error;
    EXPECT_TRUE(fs::is_regular_file(path));
}
