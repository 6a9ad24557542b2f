#include "common/AtomicFile.h"
#include "common/ProfileFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::TempDir;
namespace fs = std::filesystem;

namespace {
std::string slurp(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(readWholeFile(p, s));
    return s;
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
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(fs::exists(dir.path() / "config.ini~"));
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
    EXPECT_EQ(slurp(file), "old\n");
}

TEST(AtomicFile, AWriteFailingHalfwayLeavesTheOldFileAndNoTemporary) {
    // A file-size limit makes the write fail part way, as a full disk would.
    TempDir dir;
    const fs::path file = dir.path() / "config.ini";
    ASSERT_TRUE(writeFileAtomically(file, "old\n"));
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    const bool ok = writeFileAtomically(file, std::string(4096, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(slurp(file), "old\n");
    EXPECT_FALSE(fs::exists(dir.path() / "config.ini~"));
}

TEST(AtomicFile, APlantedSymlinkAtTheTemporaryNameIsNotFollowed) {
    TempDir dir;
    const fs::path file = dir.path() / "config.ini";
    const fs::path victim = dir.path() / "victim";
    ASSERT_TRUE(writeFileAtomically(file, "old\n"));
    ASSERT_TRUE(writeFileAtomically(victim, "untouched\n"));
    fs::create_symlink(victim, dir.path() / "config.ini~");
    EXPECT_FALSE(writeFileAtomically(file, "new\n"));
    EXPECT_EQ(slurp(file), "old\n");
    EXPECT_EQ(slurp(victim), "untouched\n");
}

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
    EXPECT_FALSE(fs::exists(dir.path() / "x.bin~"));
}
