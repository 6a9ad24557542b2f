/*
 * Does the arithmetic and text building behind the transport display, without touching a window or
 * the engine. Fractional values are brought to whole numbers through roundHalfEven, so ranges, bar
 * positions and times round alike. A ProgressScale is built once from an item's length and then
 * converts both ways between bytes and bar steps. The only state carried between calls is the
 * TitleMotion that the caller passes to stepTitle.
 */
#include "player/TransportLogic.h"

#include "common/TextEncoding.h"
#include "common/TimeText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::player {

std::int64_t roundHalfEven(double value) {
    // Converting NaN or an infinity to an integer is undefined, so both become 0 here.
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int64_t>(std::nearbyint(value)); // default rounding mode: to even
}

SampleRateRange sampleRateRange(double nativeRate) {
    return {int(roundHalfEven(0.7 * nativeRate)), int(roundHalfEven(1.3 * nativeRate)),
            int(roundHalfEven(0.01 * nativeRate))};
}

int ProgressScale::toBar(std::int64_t bytes) const {
    if (bytes <= 0) return 0;
    return int(std::min<std::int64_t>(bytes >> shift, maximum));
}

std::int64_t ProgressScale::toBytes(int barPosition) const {
    // Widening before the shift keeps large positions from overflowing 32 bits. The bits toBar
    // shifted out are not restored, so a round trip lands on a multiple of 2^shift.
    return std::int64_t(std::max(barPosition, 0)) << shift;
}

ProgressScale progressForBytes(std::int64_t lengthBytes) {
    ProgressScale scale;
    std::int64_t last = std::max<std::int64_t>(lengthBytes - 1, 0);
    // Halves until the last byte fits the bar: a length of 3000000000 gives shift 1 and maximum
    // 1499999999.
    while (last > std::numeric_limits<std::int32_t>::max()) {
        last >>= 1;
        ++scale.shift;
    }
    scale.maximum = int(last);
    return scale;
}

ProgressScale progressForSeconds(std::int64_t durationMs) {
    ProgressScale scale;
    scale.maximum = int(std::clamp<std::int64_t>(roundHalfEven(double(durationMs) * 0.001), 0,
                                                 std::numeric_limits<std::int32_t>::max()));
    return scale;
}

int barPositionAt(int maximum, int clientWidth, int x) {
    if (clientWidth <= 0) return 0;
    const std::int64_t p = roundHalfEven(double(maximum) / clientWidth * x);
    // An x outside the bar lands on its nearer end. The inner max keeps the upper bound from
    // falling below 0, which std::clamp requires.
    return int(std::clamp<std::int64_t>(p, 0, std::max(maximum, 0)));
}

TimeTexts showTimeTexts(bool init, double positionSeconds, double totalSeconds, int timeMode,
                        std::string_view artist, std::string_view title) {
    TimeTexts out;
    const double position = init ? totalSeconds : positionSeconds;
    const std::int64_t p = roundHalfEven(position);
    // Subtracts the already rounded position: at 10.6 of 200 seconds, p is 11 and r is 189.
    const std::int64_t r = roundHalfEven(totalSeconds - double(p));
    if (!init) {
        out.timeLabel = timeMode == 1 ? formatRemainingTime(r) : formatClockTime(p);
        return out;
    }
    std::string text = std::string(artist) + " - " + std::string(title);
    // Cut to 50 characters (not bytes), so a multi-byte character is never split.
    std::size_t chars = 0, pos = 0;
    while (pos < text.size() && chars < 50) {
        // Moves pos past one character, which is what ends the loop.
        decodeUtf8At(text, pos);
        ++chars;
    }
    if (pos < text.size()) text = text.substr(0, pos) + "...";
    out.titleLabel = text + " [ " + formatClockTime(p) + " ]";
    out.totalLabel = "of " + formatClockTime(p);
    return out;
}

std::string seekPreviewText(double positionSeconds, double totalSeconds, int timeMode) {
    if (timeMode != 0) return formatRemainingTime(roundHalfEven(totalSeconds - positionSeconds));
    return formatClockTime(roundHalfEven(positionSeconds));
}

int stepTitle(TitleMotion& motion, int labelLeft, int labelTop, int labelWidth, int labelHeight,
              const PanelGeometry& panel) {
    switch (motion.mode) {
    case 0: {
        // The label's rectangle (in the panel's coordinates) against the panel's own
        // rectangle (in its parent's), as the two bounds rectangles are compared.
        const bool overlaps =
            labelLeft < panel.left + panel.width && labelLeft + labelWidth > panel.left &&
            labelTop < panel.top + panel.height && labelTop + labelHeight > panel.top;
        // With the default panel the label re-enters at 230, 3 pixels inside the right edge at
        // 233. It therefore overlaps horizontally on the next tick and scrolls on instead of being
        // placed there again.
        return overlaps ? labelLeft - 2 : panel.left + panel.width - 3;
    }
    case 1:
        return 5;
    default:
        if (motion.direction == 0) {
            const int left = labelLeft + 2;
            // The turn comes once the label is wholly out of view: a 50 pixel label runs from the
            // panel's width back to -50.
            if (left >= panel.width) motion.direction = 1;
            return left;
        }
        const int left = labelLeft - 2;
        if (left <= -labelWidth) motion.direction = 0;
        return left;
    }
}

} // namespace velmora::player
