// The playlist's module names through the engine hook: the module is loaded,
// its name read and freed; a file that does not load falls back to the
// name rules.

#include "player/EngineHooks.h"

#include "audio/Engine.h"
#include "playlist/Playlist.h"
#include "playlist/ReaderTagSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using velmora::playlist::Playlist;
using velmora::playlist::ReaderTagSource;

TEST(EngineHooks, TrackerModuleNamesInThePlaylistComeFromTheEngine) {
    velmora::test::TempDir dir;
    auto write = [&](const char* name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir.file(name);
    };
    // A four-channel "M.K." module of one empty pattern, named "Engine Name".
    std::string mod(20 + 31 * 30 + 2 + 128 + 4 + 1024, '\0');
    mod.replace(0, 11, "Engine Name");
    mod[20 + 31 * 30] = 1; // song length
    mod.replace(20 + 31 * 30 + 2 + 128, 4, "M.K.");
    const std::string named = write("Composer-.mod", mod);
    const std::string plain = write("tune.mod", mod);
    const std::string broken = write("Bad - One.xm", "not a module");

    audio::Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    ReaderTagSource tags(velmora::player::engineModuleLoader(engine));
    Playlist list;
    for (const std::string& p : {named, plain, broken})
        list.AddFile(p);
    for (int i = 0; i < list.count(); ++i)
        list.ResolveEntryInfo(i, tags);
    EXPECT_EQ(list.GetEntryArtist(0), "Composer");
    EXPECT_EQ(list.GetEntryTitle(0), "Engine Name");
    EXPECT_EQ(list.GetEntryArtist(1), "Unknown Artist");
    EXPECT_EQ(list.GetEntryTitle(1), "tune");
    EXPECT_EQ(list.GetEntryArtist(2), "Bad "); // does not load: the name rules
    EXPECT_EQ(list.GetEntryTitle(2), " One");
    engine.free();
}

} // namespace
