/*
 * Splits a count of seconds into the hours, minutes and seconds of a day; the remaining-time text
 * only puts a prefix before that result.
 */
#include "common/TimeText.h"

#include <cstdio>

namespace velmora {

std::string formatClockTime(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const std::int64_t ofDay = seconds % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(ofDay / 3600), int(ofDay / 60 % 60),
                  int(ofDay % 60));
    return text;
}

std::string formatRemainingTime(std::int64_t seconds) {
    return "- " + formatClockTime(seconds);
}

} // namespace velmora
