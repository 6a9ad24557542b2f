// velmora-tool playlist [--resolve] IN [OUT]: the entries of a playlist file
// (".vpl", ".pls" or ".m3u") as the player reads them, or, with OUT, the
// same entries written in OUT's format by the player's own writers. With
// --resolve, artist and title are worked out from the files' tags and names
// first, as the playlist does when a row is drawn.

#include "audio/Engine.h"
#include "player/EngineHooks.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/ReaderTagSource.h"
#include "tool/Commands.h"
#include "tool/Json.h"

#include <cstdio>

namespace velmora::tool {
namespace {

namespace pl = velmora::playlist;

int playlistCommand(const Args& args) {
    bool resolve = false;
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (a == "--resolve")
            resolve = true;
        else
            files.push_back(a);
    }
    if (files.empty() || files.size() > 2) {
        std::fprintf(stderr, "usage: velmora-tool playlist [--resolve] IN [OUT]\n");
        return 2;
    }
    for (const std::string& f : files) {
        if (pl::playlistFormatOf(f) == pl::PlaylistFormat::None) {
            std::fprintf(stderr, "velmora-tool playlist: %s is not a .vpl, .pls or .m3u file\n",
                         f.c_str());
            return 2;
        }
    }
    pl::Playlist list;
    std::string error;
    if (pl::ReadPlaylistFile(list, files[0], &error) != pl::PlaylistIoResult::Ok) {
        std::fprintf(stderr, "velmora-tool playlist: %s\n", error.c_str());
        return 1;
    }
    if (resolve) {
        // Module names come from the engine, decoding only (no sound device).
        audio::Engine engine;
        engine.init(0, 44100);
        pl::ReaderTagSource tags(velmora::player::engineModuleLoader(engine));
        for (int i = 0; i < list.count(); ++i)
            list.ResolveEntryInfo(i, tags);
    }
    if (files.size() == 2) {
        if (pl::WritePlaylistFile(list, files[1], &error) != pl::PlaylistIoResult::Ok) {
            std::fprintf(stderr, "velmora-tool playlist: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::string out = "{\"entries\":[";
    for (int i = 0; i < list.count(); ++i) {
        JsonObject e;
        e.add("File", list.GetEntryFile(i));
        e.add("Title", list.GetEntryTitle(i));
        e.add("Artist", list.GetEntryArtist(i));
        e.add("Ext", list.GetEntryExt(i));
        e.add("Havetag", int(list.GetEntryHavetag(i)));
        if (i) out += ',';
        out += e.str();
    }
    out += "]}";
    std::printf("%s\n", out.c_str());
    return 0;
}

} // namespace

VELMORA_TOOL_COMMAND(playlist,
                     "playlist [--resolve] IN [OUT]   a playlist's entries, or IN converted to OUT",
                     playlistCommand);

} // namespace velmora::tool
