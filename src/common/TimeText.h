#pragma once
// Time texts of the time and total labels: "hh:mm:ss" as a time of day (a
// length of 24 hours or more wraps) and "- hh:mm:ss" for remaining time.

#include <cstdint>
#include <string>

namespace velmora {

// 3725 -> "01:02:05"; 90000 -> "01:00:00". A negative count shows as "00:00:00".
std::string formatClockTime(std::int64_t seconds);
// 3725 -> "- 01:02:05".
std::string formatRemainingTime(std::int64_t seconds);

} // namespace velmora
