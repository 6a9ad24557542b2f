/*
 * Holds the radio tab's decisions as functions without shared state. Text from the server passes
 * through splitTagList and headerReports to become reports, and applyReport turns each report into
 * label changes. The other functions check what the user typed and work out how full the buffer
 * is.
 */
#include "options/radio/RadioRules.h"

#include <algorithm>
#include <cctype>

namespace velmora::options::radio {

const std::array<const char*, 10> kStationPresets = {
    "http://somafm.com/groovesalad.pls",  "http://somafm.com/m3u/groovesalad.m3u",
    "http://somafm.com/dronezone.pls",    "http://somafm.com/m3u/dronezone.m3u",
    "http://somafm.com/secretagent.pls",  "http://somafm.com/m3u/secretagent.m3u",
    "http://somafm.com/indiepop.pls",     "http://somafm.com/indiepop130.pls",
    "http://somafm.com/deepspaceone.pls", "http://somafm.com/deepspaceone130.pls",
};

// Each report changes only the labels named in its case, so the others keep their older text. Only
// a failure returns a message; it leaves the title and transfer as they were.
std::optional<std::string> applyReport(Labels& labels, const Report& report) {
    switch (report.code) {
    case ReportCode::Connecting:
        labels.state = "connecting...";
        labels.details.clear();
        labels.transfer.clear();
        break;
    case ReportCode::Failed:
        labels.state = "not playing";
        return failureMessage(report.value);
    case ReportCode::Buffering:
        labels.state = "buffering... " + std::to_string(report.value) + "%";
        break;
    case ReportCode::StationName:
        labels.state = report.text;
        break;
    // Both codes write the same label, so whichever report comes last is the one shown.
    case ReportCode::Bitrate:
    case ReportCode::Status:
        labels.transfer = report.text;
        break;
    case ReportCode::Title:
        labels.details = report.text;
        break;
    }
    return std::nullopt;
}

std::string failureMessage(int errorCode) {
    return "Can't play the stream\n(error code: " + std::to_string(errorCode) + ")";
}

std::optional<std::string> proxyProblem(std::string_view proxy) {
    // The size counts bytes, not characters on screen. A text of exactly 99 is accepted and one of
    // 100 is refused.
    if (proxy.size() > kProxyMaxChars)
        return "The proxy address is too long (at most 99 characters).";
    return std::nullopt;
}

namespace {

// The size test must come first, because std::equal reads as many characters of text as prefix
// has. The casts keep tolower defined for bytes above 127.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<std::string> connectAddress(const std::vector<std::string>& entries,
                                          std::string_view typed) {
    typed = trimmed(typed);
    // A listed entry must match exactly, case included, but may have any form; only an unlisted
    // text needs one of the two schemes.
    if (std::find(entries.begin(), entries.end(), typed) != entries.end())
        return std::string(typed);
    if (startsWithNoCase(typed, "http://") || startsWithNoCase(typed, "https://"))
        return std::string(typed);
    return std::nullopt;
}

std::vector<std::string> splitTagList(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        // Without a closing zero, find gives npos and the rest of the list is taken as the last
        // string. For "a\0b\0\0" the rounds yield "a" and "b", then end is 0 and the loop stops.
        const std::size_t end = std::min(list.find('\0'), list.size());
        if (end == 0) break; // the empty string that ends the list
        out.emplace_back(list.substr(0, end));
        // Skips the string and its zero; the min covers a last string that has no zero to skip.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return out;
}

std::vector<Report> headerReports(const std::vector<std::string>& headers) {
    std::vector<Report> out;
    for (const std::string& header : headers) {
        std::string_view h(header);
        // Cuts by the length of the name, so the header's own case does not matter: "ICY-BR: 128"
        // ends up as "bitrate: 128".
        auto valueAfter = [&](std::string_view name) {
            std::string_view v = h.substr(name.size());
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
                v.remove_prefix(1);
            return std::string(v);
        };
        if (startsWithNoCase(h, "icy-name:")) {
            out.push_back({ReportCode::StationName, 0, valueAfter("icy-name:")});
        } else if (startsWithNoCase(h, "icy-br:")) {
            out.push_back({ReportCode::Bitrate, 0, "bitrate: " + valueAfter("icy-br:")});
        }
    }
    return out;
}

std::optional<int> bufferPercent(std::uint64_t end, std::uint64_t downloaded,
                                 std::uint64_t decoded) {
    if (end == 0 || end == ~std::uint64_t(0)) return std::nullopt;
    // A decode position beyond the download counts as nothing ahead; the unsigned subtraction
    // would otherwise wrap to a huge value.
    const std::uint64_t ahead = downloaded > decoded ? downloaded - decoded : 0;
    // With end 65536, downloaded 60000 and decoded 10000, 50000 * 100 / 65536 gives 76, rounded
    // down.
    return int(std::min<std::uint64_t>(ahead * 100 / end, 100));
}

} // namespace velmora::options::radio
