/*
 * Checks where the program keeps its files: in its own folder when that is writable, otherwise in
 * a folder under XDG_CONFIG_HOME. Resource folders are searched from the program's folder first,
 * then through XDG_DATA_DIRS in order. The tests change these variables for the whole process.
 */
#include "platform/AppPaths.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace velmora::platform;
namespace fs = std::filesystem;

TEST(AppPaths, WritableProgramFolderIsAppDir) {
    const velmora::test::TempDir folder;
    EXPECT_EQ(resolveAppDir(folder.path()).string(), folder.path().string() + "/");
}

TEST(AppPaths, UnwritableProgramFolderUsesTheConfigHome) {
    const velmora::test::TempDir home;
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    // This folder does not exist, so it cannot be written to even by root.
    const fs::path appDir = resolveAppDir("/nonexistent/velmora/bin");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(appDir.string(), (home / "velmora").string() + "/");
    // Resolving also has to create the fallback folder.
    EXPECT_TRUE(fs::is_directory(home / "velmora"));
}

TEST(AppPaths, DataFoldersStartWithAppDir) {
    ::setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
    const auto folders = dataFolders("/opt/velmora/", "Skins");
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], fs::path("/opt/velmora/Skins"));
    EXPECT_EQ(folders[1], fs::path("/usr/local/share/velmora/Skins"));
    EXPECT_EQ(folders[2], fs::path("/usr/share/velmora/Skins"));
}
