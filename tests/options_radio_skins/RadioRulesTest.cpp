// What the radio tab shows for each report, and the rules of a Connect.

#include "options/radio/RadioRules.h"

#include <gtest/gtest.h>

using namespace velmora::options::radio;

// The steps build on each other: one Labels object goes through a whole connection, and each check
// relies on what earlier reports left there.
TEST(RadioRules, ReportsChangeTheLabelsAsTheTabShowsThem) {
    Labels labels;
    EXPECT_EQ(labels.state, "not playing");
    // Old text is planted so that Connecting can be seen to clear it.
    labels.details = "old title";
    labels.transfer = "old";
    EXPECT_FALSE(applyReport(labels, {ReportCode::Connecting, 0, {}}));
    EXPECT_EQ(labels.state, "connecting...");
    EXPECT_EQ(labels.details, "");
    EXPECT_EQ(labels.transfer, "");
    applyReport(labels, {ReportCode::Status, 0, "HTTP/1.0 200 OK"});
    EXPECT_EQ(labels.transfer, "HTTP/1.0 200 OK");
    applyReport(labels, {ReportCode::Buffering, 42, {}});
    EXPECT_EQ(labels.state, "buffering... 42%");
    applyReport(labels, {ReportCode::StationName, 0, "Loop FM"});
    applyReport(labels, {ReportCode::Bitrate, 0, "bitrate: 128"});
    applyReport(labels, {ReportCode::Title, 0, "AC;DC - Song"});
    // The station name takes over the state line from the buffering text, and the bit rate
    // replaces the status line.
    EXPECT_EQ(labels.state, "Loop FM");
    EXPECT_EQ(labels.transfer, "bitrate: 128");
    EXPECT_EQ(labels.details, "AC;DC - Song");
    EXPECT_EQ(applyReport(labels, {ReportCode::Failed, 40, {}}),
              "Can't play the stream\n(error code: 40)");
    EXPECT_EQ(labels.state, "not playing");
}

TEST(RadioRules, StationHeadersIgnoreCaseAndSpaces) {
    // Entries end with a NUL and an empty entry ends the list, so "ignored" must not appear. The
    // five before it include the status line.
    static const char raw[] = "HTTP/1.0 200 OK\0Icy-Name: Loop FM\0ICY-BR:128\0"
                              "icy-genre:x\0icy-br:  64\0\0ignored\0";
    // The length is passed because the text holds NULs; minus 1 drops the terminator the literal
    // adds.
    const std::string list(raw, sizeof raw - 1);
    const auto headers = splitTagList(list);
    ASSERT_EQ(headers.size(), 5u);
    const auto reports = headerReports(headers);
    // The status line and the genre give no report, while a repeated bit rate gives one each time,
    // in order.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].code, ReportCode::StationName);
    EXPECT_EQ(reports[0].text, "Loop FM");
    EXPECT_EQ(reports[1].code, ReportCode::Bitrate);
    EXPECT_EQ(reports[1].text, "bitrate: 128");
    EXPECT_EQ(reports[2].text, "bitrate: 64");
    EXPECT_TRUE(splitTagList({}).empty());
}

TEST(RadioRules, ProxyAddressAndBufferFill) {
    // 99 characters is the longest accepted address, and no value means no problem.
    EXPECT_FALSE(proxyProblem(std::string(99, 'p')));
    EXPECT_EQ(proxyProblem(std::string(100, 'p')),
              "The proxy address is too long (at most 99 characters).");

    const std::vector<std::string> entries = {"http://a.example/one.pls", "http://b.example/x.m3u"};
    struct Case {
        const char* typed;
        std::optional<std::string> address;
    };
    // Surrounding spaces are cut, the scheme may be in capitals, and anything but http or https
    // gives no address.
    const Case cases[] = {
        {"http://b.example/x.m3u", "http://b.example/x.m3u"},
        {"  https://typed.example/live  ", "https://typed.example/live"},
        {"HTTP://typed.example/", "HTTP://typed.example/"},
        {"file:///etc/passwd", std::nullopt},
        {"ftp://x/y", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connectAddress(entries, c.typed), c.address) << c.typed;

    // (800 - 50) / 1000 is 75 %.
    EXPECT_EQ(bufferPercent(1000, 800, 50), 75);
    EXPECT_EQ(bufferPercent(1000, 10, 50), 0); // decoded ahead of the count: nothing buffered
    EXPECT_EQ(bufferPercent(0, 10, 0), std::nullopt); // a zero length is unknown
    // All bits set counts as an unknown length, just like zero.
    EXPECT_EQ(bufferPercent(~std::uint64_t(0), 10, 0), std::nullopt);
}
