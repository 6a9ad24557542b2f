#pragma once
// The radio tab's rules without a window: what each report of the radio
// worker does to the three labels, the message of a failed connection, the
// proxy text's limit, which address a Connect opens, the station headers and
// the buffer fill. Plain functions, tested directly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::options::radio {

// What the worker reports (the values are those the tab has always used).
enum class ReportCode : int {
    Connecting = 0,  // labels emptied, "connecting..."
    Failed = 1,      // value: the engine's error code
    Buffering = 2,   // value: percent of the buffer filled
    StationName = 3, // text
    Bitrate = 4,     // text, "bitrate: N"
    Title = 7,       // text: the stream title
    Status = 8,      // text: the server's status line
};

struct Report {
    ReportCode code = ReportCode::Connecting;
    int value = 0;
    std::string text;
};

// The group "Currently Playling:": title, state and transfer.
struct Labels {
    std::string details;
    std::string state = "not playing";
    std::string transfer;
};

// Applies a report to the labels. For ReportCode::Failed it returns the
// message to show in a box.
std::optional<std::string> applyReport(Labels& labels, const Report& report);

// "Can't play the stream" with "(error code: N)" on a second line.
std::string failureMessage(int errorCode);

// The proxy text is kept in a buffer of 99 characters and its end: a longer
// text is refused with this message rather than cut.
constexpr std::size_t kProxyMaxChars = 99;
std::optional<std::string> proxyProblem(std::string_view proxy);

// The address a Connect opens: the preset whose text the box shows, else the
// typed text when it is an http:// or https:// address; nullopt otherwise.
std::optional<std::string> connectAddress(const std::vector<std::string>& entries,
                                          std::string_view typed);

// The strings of an engine tag list ("a\0b\0\0").
std::vector<std::string> splitTagList(std::string_view list);

// The reports of the station headers, in their order: "icy-name:" gives the
// station name, "icy-br:" "bitrate: N". Names compare without regard to
// case; spaces after the colon are dropped.
std::vector<Report> headerReports(const std::vector<std::string>& headers);

// The buffer fill in percent from the download's positions; nullopt when
// the length is unknown (0, or the engine's error value).
std::optional<int> bufferPercent(std::uint64_t end, std::uint64_t downloaded,
                                 std::uint64_t decoded);

// The station playlists the address box offers (five stations, two
// addresses each: four .m3u and six .pls).
extern const std::array<const char*, 10> kStationPresets;

} // namespace velmora::options::radio
