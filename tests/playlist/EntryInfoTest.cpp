/*
 * Checks how a playlist entry gets its artist and title from tags, or from the file name when tags
 * give nothing. A fake tag source answers from maps keyed by path, so no audio files are needed,
 * and it records some of the questions it was asked. Most cases call resolveEntryInfo directly
 * through one table. The later tests go through Playlist, which stores the result, cuts the texts
 * and remembers whether an entry has been worked out.
 */
#include "playlist/EntryInfo.h"
#include "playlist/Playlist.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

using namespace velmora::playlist;

namespace {

// Tag readers' results by path, and a count of how often each was asked.
class FakeTags : public TagSource {
public:
    // A path that is absent means no tag could be read; a path present with empty strings means a
    // tag exists but is blank. The rules treat these two cases differently.
    std::map<std::string, ArtistTitle> v1, v2, ogg, wmaTags, other;
    std::map<std::string, std::string> otherExt; // the extension each was asked with
    std::map<std::string, std::string> modules;
    // Files count as existing unless they are listed here.
    std::set<std::string> missing;
    // Makes id3v1 alone throw; the other readers keep answering.
    bool throwing = false;
    int v2Loads = 0, wmaLoads = 0;

    bool fileExists(const std::string& path) override { return !missing.count(path); }
    std::optional<ArtistTitle> id3v1(const std::string& p) override {
        if (throwing) throw std::runtime_error("broken");
        return find(v1, p);
    }
    std::optional<ArtistTitle> id3v2(const std::string& p) override {
        ++v2Loads;
        return find(v2, p);
    }
    std::optional<ArtistTitle> oggVorbis(const std::string& p) override { return find(ogg, p); }
    std::optional<ArtistTitle> wma(const std::string& p) override {
        ++wmaLoads;
        return find(wmaTags, p);
    }
    std::optional<ArtistTitle> otherFormat(const std::string& p, std::string_view ext) override {
        otherExt[p] = std::string(ext);
        return find(other, p);
    }
    std::optional<std::string> moduleName(const std::string& p) override {
        const auto it = modules.find(p);
        return it == modules.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    static std::optional<ArtistTitle> find(const std::map<std::string, ArtistTitle>& m,
                                           const std::string& p) {
        // Looks up with find rather than operator[], so asking about a path does not add a blank
        // tag for it.
        const auto it = m.find(p);
        return it == m.end() ? std::nullopt : std::optional<ArtistTitle>(it->second);
    }
};

} // namespace

TEST(EntryInfo, NameRules) {
    // The name is split at the first dash and the spaces around it stay. The extension starts at
    // the last dot, and dots in folder names do not count.
    EXPECT_EQ(ArtistFromName("/m/Ann - Song-x.mp3"), "Ann ");
    EXPECT_EQ(TitleFromName("/m/Ann - Song-x.mp3"), " Song-x");
    EXPECT_EQ(ArtistFromName("/m/Song.mp3"), "");
    EXPECT_EQ(TitleFromName("/m/Song.mp3"), "Song");
    EXPECT_EQ(TitleFromName("/m.d/a.b.c"), "a.b");
}

TEST(EntryInfo, RulesByKindOfFile) {
    FakeTags tags;
    tags.missing = {"/gone/Lonely.mp3", "/gone/Ann-Away.ogg"};
    // An artist of spaces counts as empty after trimming, and this name has no dash to supply one,
    // so "Unknown Artist" is expected.
    tags.v1["/m/NoArtist.mp3"] = {"   ", " Tagged Title "};
    // Both ID3v1 texts are blank, so the artist comes from ID3v2. The title is empty in both tags
    // and falls back to the whole name "Both - Empty", not to the part after the dash.
    tags.v1["/m/Both - Empty.mp3"] = {"", ""};
    tags.v2["/m/Both - Empty.mp3"] = {" V2 Artist ", ""};
    tags.v2["/m/Ann - V2.mp3"] = {" V2 Only ", " V2 Title "}; // no ID3v1: ID3v2 alone
    tags.v2["/m/Who - What.mp3"] = {"", "V2 Title"};
    tags.other["/m/A-B.flac"] = {" Flac Artist", "Flac Title "};
    tags.other["/m/Ann - Song.wv"] = {"", ""};
    tags.other["/m/x.opus"] = {"Opus Artist", ""};
    tags.ogg["/m/plain.ogg"] = {"", ""};
    tags.ogg["/m/Ogg Artist - x.ogg"] = {" Real ", "Real Title"};
    // In these three rows the module's own name is used where nothing follows the dash, as in
    // "Composer-". "tune" has no dash and keeps its file name, and a blank module name leaves
    // "noname-" whole.
    tags.modules["/m/Composer-.xm"] = "Module Name";
    tags.modules["/m/tune.mod"] = "Ignored";
    tags.modules["/m/noname-.it"] = "";
    tags.wmaTags["/m/w.wma"] = {"", " WMA Title "};

    // Texts from tags are expected trimmed ("V2 Artist"), while those split from the file name
    // keep their spaces ("Ann ", " Untagged").
    struct Case {
        const char* path;
        const char* ext;
        const char* artist;
        const char* title;
    } cases[] = {
        {"/gone/Lonely.mp3", ".mp3", "Unknown Artist", "Lonely"},
        {"/gone/Ann-Away.ogg", ".ogg", "Ann", "Ann-Away"}, // missing: title is the whole name
        {"/m/NoArtist.mp3", ".mp3", "Unknown Artist", "Tagged Title"},
        {"/m/Both - Empty.mp3", ".mp3", "V2 Artist", "Both - Empty"},
        {"/m/Ann - Untagged.mp3", ".mp3", "Ann ", " Untagged"},
        {"/m/Ann - V2.mp3", ".mp3", "V2 Only", "V2 Title"},
        {"/m/Who - What.mp3", ".mp3", "Who ", "V2 Title"},
        {"/m/plain.ogg", ".ogg", "Unknown Artist", "plain"},
        {"/m/Ogg Artist - x.ogg", ".ogg", "Real", "Real Title"},
        {"/m/Composer-.xm", ".xm", "Composer", "Module Name"},
        {"/m/tune.mod", ".mod", "Unknown Artist", "tune"},
        {"/m/noname-.it", ".it", "noname", "noname-"},
        {"/m/broken - module.s3m", ".s3m", "broken ", " module"}, // does not load
        {"/m/w.wma", ".wma", "Unknown Artist", "WMA Title"},
        {"/m/A-B.flac", ".fla", "Flac Artist", "Flac Title"}, // the entry's ext is cut
        {"/m/C-D.flac", ".fla", "C", "D"},                    // not a valid FLAC file
        {"/m/Ann - Song.wv", ".wv", "Ann ", " Song"},
        {"/m/x.opus", ".opu", "Opus Artist", "x"},
        {"/m/E-F.aac", ".aac", "E", "F"}, // no tag reader
        {"/m/-lead.wav", ".wav", "Unknown Artist", "lead"},
    };
    for (const Case& c : cases) {
        const auto info = resolveEntryInfo(c.path, c.ext, tags);
        // Stops the test on an empty result before it is dereferenced below.
        ASSERT_TRUE(info) << c.path;
        EXPECT_EQ(info->artist, c.artist) << c.path;
        EXPECT_EQ(info->title, c.title) << c.path;
    }
    // The entry's extension was cut to ".fla", so the reader must have been given the full one
    // from the path.
    EXPECT_EQ(tags.otherExt["/m/A-B.flac"], ".flac");
    EXPECT_EQ(tags.otherExt["/m/x.opus"], ".opus");
    // Asks with count because operator[] would insert the key being tested for. A format without a
    // reader must not reach otherFormat.
    EXPECT_FALSE(tags.otherExt.count("/m/E-F.aac"));
    EXPECT_FALSE(tags.otherExt.count("/m/-lead.wav"));
}

TEST(EntryInfo, InvalidWmaIsLookedAtAgainAndErrorsFallBackToTheName) {
    FakeTags tags;
    Playlist list;
    list.AddFile("/m/Bad - One.wma");
    list.AddFile("/m/Ann - Song.mp3");
    // With no WMA tag available the call reports false and leaves Havetag at 0, so the second call
    // reads the file again and wmaLoads reaches 2.
    EXPECT_FALSE(list.ResolveEntryInfo(0, tags));
    EXPECT_FALSE(list.ResolveEntryInfo(0, tags));
    EXPECT_EQ(tags.wmaLoads, 2);
    EXPECT_EQ(list.GetEntryHavetag(0), 0);

    // The exception from the reader must not escape: the entry is named from its file name and
    // marked as done, which is why the last call returns false.
    tags.throwing = true;
    EXPECT_TRUE(list.ResolveEntryInfo(1, tags));
    EXPECT_EQ(list.GetEntryArtist(1), "Ann ");
    EXPECT_EQ(list.GetEntryTitle(1), " Song");
    EXPECT_EQ(list.GetEntryHavetag(1), 1);
    EXPECT_FALSE(list.ResolveEntryInfo(1, tags)); // worked out once
}

TEST(EntryInfo, StoredTextsAreCut) {
    FakeTags tags;
    // Artists are stored with at most 30 bytes and titles with at most 50, so 40 and 70 lose their
    // tails.
    tags.v1["/m/a.mp3"] = {std::string(40, 'a'), std::string(70, 't')};
    Playlist list;
    list.AddFile("/m/a.mp3");
    ASSERT_TRUE(list.ResolveEntryInfo(0, tags));
    EXPECT_EQ(list.GetEntryArtist(0).size(), 30u);
    EXPECT_EQ(list.GetEntryTitle(0).size(), 50u);
}
