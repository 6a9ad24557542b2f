/*
 * Checks that a switch is one dash or slash and its whole name in any case, while /music/a.mp3,
 * also starting with a slash, stays a file.
 */
#include "common/CommandLine.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(CommandLine, HeapSwitchInAnyCaseWithDashOrSlash) {
    for (const char* yes : {"-hm", "/hm", "/HM", "-Hm"})
        EXPECT_TRUE(isCommandSwitch(yes, "hm")) << yes;
    for (const char* no : {"hm", "--hm", "-hmx", "/h", ""})
        EXPECT_FALSE(isCommandSwitch(no, "hm")) << no;
    const std::vector<std::string> args{"/music/a.mp3", "/HM", "b.ogg"};
    EXPECT_TRUE(hasCommandSwitch(args, "hm"));
    EXPECT_EQ(fileArguments(args), (std::vector<std::string>{"/music/a.mp3", "b.ogg"}));
}
