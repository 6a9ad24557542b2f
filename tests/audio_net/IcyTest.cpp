// Metadata, proxy text and playlist parsing: pure functions of outside input.

#include "audio/net/Icy.h"
#include "audio/net/Playlist.h"
#include "audio/net/Proxy.h"

#include <gtest/gtest.h>

using namespace audio::net;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Fields come back in the order of the block, and a block without a usable name gives an empty
// list rather than an error.
TEST(IcyMetadata, FieldsOfABlock) {
    struct Case {
        std::string block;
        Fields fields;
    };
    // A quote ends a value only where a semicolon follows, so the one in "N' Roses" and the bare
    // semicolon after "Song" both stay. That case passes its length, 43 characters of text plus
    // three zero bytes, because a plain literal would stop at the first zero and lose the padding.
    const Case cases[] = {
        {"StreamTitle='Artist - Song';StreamUrl='http://x/';",
         {{"StreamTitle", "Artist - Song"}, {"StreamUrl", "http://x/"}}},
        {std::string("StreamTitle='Guns N' Roses - Song; Part 2';\0\0\0\0", 46),
         {{"StreamTitle", "Guns N' Roses - Song; Part 2"}}},
        {"StreamTitle='';", {{"StreamTitle", ""}}},
        {"StreamTitle='no end", {{"StreamTitle", "no end"}}},
        {"StreamTitle=bare;Next='x';", {{"StreamTitle", "bare"}, {"Next", "x"}}},
        {"", {}},
        {"=oops", {}},
        {std::string(16, '\0'), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIcyMetadata(c.block), c.fields) << c.block;
}

// An empty title and no title are different results: "" when StreamTitle is there without text,
// nullopt when the field is absent.
TEST(IcyMetadata, StreamTitleAsTheRadioTabShowsIt) {
    struct Case {
        const char* meta;
        std::optional<std::string> title;
    };
    // These are C strings, so the "Padded" case reaches the parser only up to its first zero byte,
    // ending in a quote with no semicolon.
    const Case cases[] = {
        {"StreamTitle='Artist - Song';StreamUrl='x;y';", "Artist - Song"},
        {"StreamTitle='';", ""},
        {"StreamTitle='a;b';", "a;b"}, // a ";" inside the title stays
        {"StreamTitle='AC;DC - Song';StreamUrl='x;y';", "AC;DC - Song"},
        {"StreamTitle='It's Here';", "It's Here"},
        {"StreamTitle='Padded'\0\0\0", "Padded"}, // no "';": up to the last quote
        {"StreamTitle='Open", "Open"},
        {"StreamTitle=;", ""},
        {"StreamTitle=", ""},
        {"StreamUrl='x';", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(streamTitleOf(c.meta), c.title) << c.meta;
}

TEST(IcyDemuxer, SplitsSoundAndMetadataAcrossAnyPieces) {
    // metaint 8: 8 sound bytes, length byte, block; twice, the second empty.
    std::string meta = "StreamTitle='x';";
    // The text is already 16 bytes long, one unit of the length byte, so the '\1' below matches it
    // exactly.
    meta.resize(16, '\0');
    // The empty block's length byte is built with a count, since a "\0" literal would add nothing.
    // The whole stream is 8 + 1 + 16 + 8 + 1 + 2 = 36 bytes.
    std::string stream =
        "ABCDEFGH" + std::string(1, '\1') + meta + "IJKLMNOP" + std::string(1, '\0') + "QR";
    // Pieces of 1 cut at every byte, 9 ends the first piece just after the length byte, and 100
    // hands over all 36 bytes at once.
    for (std::size_t piece : {1u, 2u, 5u, 9u, 100u}) {
        std::string sound;
        std::vector<std::string> blocks;
        IcyDemuxer d(
            8, [&](const char* p, std::size_t n) { sound.append(p, n); },
            [&](std::string_view b) { blocks.emplace_back(b); });
        for (std::size_t at = 0; at < stream.size(); at += piece)
            d.feed(stream.data() + at, std::min(piece, stream.size() - at));
        EXPECT_EQ(sound, "ABCDEFGHIJKLMNOPQR") << piece;
        // The zero length byte must not produce a call with an empty block, so one block is
        // expected and not two.
        ASSERT_EQ(blocks.size(), 1u) << piece;
        EXPECT_EQ(blocks[0], meta);
    }
}

TEST(Proxy, ParsesTheSettingAndNeverShowsCredentials) {
    // The last "@" divides the credentials from the server and the first ":" divides user from
    // password, so a password may hold both characters.
    auto p = Proxy::parse("user:p@ss:w0rd@proxy.example:8080");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->user, "user");
    EXPECT_EQ(p->password, "p@ss:w0rd");
    EXPECT_EQ(p->server, "proxy.example");
    EXPECT_EQ(p->port, 8080u);
    EXPECT_EQ(p->display(), "proxy.example:8080");
    auto plain = Proxy::parse("10.0.0.1:3128");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasCredentials());
    EXPECT_TRUE(Proxy::parse("[::1]:3128"));
    EXPECT_TRUE(Proxy::parse(std::string(93, 'a') + ".b:80")); // 99 characters, used whole
    // Ports run from 1 to 65535, so 0 and 65536 fail. An IPv6 address needs its brackets, as the
    // last colon could otherwise belong to either part.
    for (const char* bad : {"", "server", "server:", ":80", "server:0", "server:65536", "server:8x",
                            "a b:80", "host/path:80", "::1:80"})
        EXPECT_FALSE(Proxy::parse(bad)) << bad;
}

TEST(StationPlaylist, FirstStreamOfPlsAndM3u) {
    // Either the path or the content type is enough. Letter case, the query and a charset
    // parameter make no difference.
    EXPECT_TRUE(isPlaylistAddress("http://h/radio.PLS?x=1"));
    EXPECT_TRUE(isPlaylistAddress("http://h/list.m3u"));
    EXPECT_TRUE(isPlaylistAddress("http://h/live", "audio/x-scpls; charset=utf-8"));
    EXPECT_FALSE(isPlaylistAddress("http://h/live.mp3", "audio/mpeg"));

    // The entry's number decides, not its place: File2 stands first here, yet File1 is chosen.
    EXPECT_EQ(firstPlaylistStream("[playlist]\r\nNumberOfEntries=2\r\nFile2=http://b/2\r\n"
                                  "File1=http://a/1\r\nTitle1=x\r\n",
                                  "http://h/r.pls"),
              "http://a/1");
    // The byte order mark and the lines starting with "#" are skipped before the first address is
    // taken.
    EXPECT_EQ(firstPlaylistStream("\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,x\nhttps://s/live\nhttp://t/\n",
                                  "http://h/r.m3u"),
              "https://s/live");
    // A relative entry is resolved against the playlist's own address, replacing r.m3u and keeping
    // /dir/.
    EXPECT_EQ(firstPlaylistStream("stream.mp3\n", "http://h/dir/r.m3u"), "http://h/dir/stream.mp3");
    // Never a local file or another kind of address from a downloaded list.
    EXPECT_EQ(firstPlaylistStream("file:///etc/passwd\n", "http://h/r.m3u"), std::nullopt);
    EXPECT_EQ(firstPlaylistStream("[playlist]\nFile1=ftp://x/y\n", "http://h/r.pls"), std::nullopt);
    EXPECT_EQ(firstPlaylistStream("", "http://h/r.pls"), std::nullopt);
}
