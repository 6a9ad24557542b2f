// Command-line splitting and program lookup of the child encoders.

#include "audio/encode/ShellWords.h"
#include "Fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace audio::encode;
using Words = std::vector<std::string>;

TEST(ShellWords, SplitsAsAShellSplitsWordsWithoutExpanding) {
    struct Case {
        const char* line;
        Words words;
    };
    // Neighbouring quoted pieces join into one word, so 'it''s' gives its, while empty quotes
    // still make an empty word. Inside double quotes a backslash escapes $ and the quote mark but
    // stays in front of a plain letter. A backslash before a newline vanishes with it.
    const Case cases[] = {
        {"lame.exe --alt-preset standard - my_rec.mp3",
         {"lame.exe", "--alt-preset", "standard", "-", "my_rec.mp3"}},
        {"oggenc.exe -o out.ogg -", {"oggenc.exe", "-o", "out.ogg", "-"}},
        {"  a \t b\n", {"a", "b"}},
        {"lame - 'my rec.mp3'", {"lame", "-", "my rec.mp3"}},
        {"lame - \"my rec.mp3\"", {"lame", "-", "my rec.mp3"}},
        {"a my\\ rec b", {"a", "my rec", "b"}},
        {"x 'it''s' \"\\$HOME \\\"q\\\" \\a\"", {"x", "its", "$HOME \"q\" \\a"}},
        {"x '' \"\" y", {"x", "", "", "y"}},
        {"x $HOME ~/f *.wav `id` a;b|c&d >out",
         {"x", "$HOME", "~/f", "*.wav", "`id`", "a;b|c&d", ">out"}},
        {"x a\\\nb", {"x", "ab"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The result is optional: an empty line is a success with no words, unlike a line that
        // can't be split.
        auto got = splitShellWords(c.line);
        ASSERT_TRUE(got) << c.line;
        EXPECT_EQ(*got, c.words) << c.line;
    }
    // An unclosed quote or a trailing backslash gives no result at all, not the words read so far.
    for (const char* bad : {"x 'open", "x \"open", "x trailing\\"})
        EXPECT_FALSE(splitShellWords(bad)) << bad;
}

TEST(ShellWords, AQuotedWordSplitsBackWhole) {
    // The empty word matters here: unless it is quoted to something visible, the split gives two
    // words instead of three.
    for (const std::string word :
         {"plain", "/music/my song.mp3", "it's", "-o", "\"$HOME\" `x` \\ ;|&", ""}) {
        const auto got = splitShellWords("lame - " + quoteShellWord(word));
        ASSERT_TRUE(got) << word;
        EXPECT_EQ(*got, (std::vector<std::string>{"lame", "-", word})) << word;
    }
}

TEST(FindProgram, OwnFolderFirstThenPathWithExeDropped) {
    enctest::TempDir own, onPath, other;
    // The mode is set outright because a file stream creates files without the execute bit.
    auto makeProgram = [](const std::filesystem::path& p, bool executable) {
        std::ofstream(p) << "#!/bin/sh\n";
        ::chmod(p.c_str(), executable ? 0755 : 0644);
    };
    makeProgram(own.path() / "enc", true);
    makeProgram(onPath.path() / "enc", true);
    makeProgram(onPath.path() / "only", true);
    makeProgram(own.path() / "plain", false);
    makeProgram(onPath.path() / "plain", true);
    // An empty entry, a relative one and a folder without the programs come first, so a lookup has
    // to pass all three.
    std::string path = ":relative:" + other.path().string() + ":" + onPath.path().string();

    // Both folders hold enc, and the own folder wins.
    EXPECT_EQ(findProgram("enc.exe", own.path(), path.c_str()), own.path() / "enc");
    EXPECT_EQ(findProgram("ENC.EXE", own.path(), path.c_str()), std::nullopt); // names keep case
    EXPECT_EQ(findProgram("only.EXE", own.path(), path.c_str()), onPath.path() / "only");
    EXPECT_EQ(findProgram("plain", own.path(), path.c_str()),
              onPath.path() / "plain"); // not executable
    EXPECT_EQ(findProgram("missing", own.path(), path.c_str()), std::nullopt);
    // A name with a slash is taken as a path, so it is found with an empty search path.
    EXPECT_EQ(findProgram((onPath.path() / "only").string(), own.path(), ""),
              onPath.path() / "only");
    // Dropping the suffix leaves no name, which must not match a folder.
    EXPECT_EQ(findProgram(".exe", own.path(), path.c_str()), std::nullopt);
    EXPECT_EQ(findProgram("lame.exe", "", "/usr/bin"), std::filesystem::path("/usr/bin/lame"));
}
