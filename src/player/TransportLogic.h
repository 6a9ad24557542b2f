#pragma once
// The main window's decisions about transport and display that can be wrong,
// as plain functions the window calls and the tests check: rounding, the
// sample-rate bar's range, the progress bar's scale, the time and title
// texts, seeking from a mouse position, the title motion.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::player {

// Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
std::int64_t roundHalfEven(double value);

struct SampleRateRange {
    int minimum = 0, maximum = 0, tick = 0;
};
// 0.7 x, 1.3 x and 0.01 x the native rate, each rounded half to even:
// 44100 Hz gives 30870..57330 with a tick every 441.
SampleRateRange sampleRateRange(double nativeRate);

// The progress bar holds 32-bit positions. A channel of 2^31 bytes or more is
// shown on a scaled bar: positions are bytes >> shift.
struct ProgressScale {
    int maximum = 0;    // bar maximum
    unsigned shift = 0; // bytes per bar step = 2^shift
    int toBar(std::int64_t bytes) const;
    std::int64_t toBytes(int barPosition) const;
};
// For a library channel of the given length in bytes (maximum = length - 1).
ProgressScale progressForBytes(std::int64_t lengthBytes);
// For the last-resort player: the duration in whole seconds.
ProgressScale progressForSeconds(std::int64_t durationMs);

// Bar position for a mouse x in a bar of client width w: round(max / w * x), clamped.
int barPositionAt(int maximum, int clientWidth, int x);

struct TimeTexts {
    std::string timeLabel;  // periodic refresh
    std::string titleLabel; // "init" only
    std::string totalLabel; // "init" only
};
// showTime: "init" for a new item (title and total), anything else for the
// periodic refresh of the time label. timeMode 1 shows the remaining time.
TimeTexts showTimeTexts(bool init, double positionSeconds, double totalSeconds, int timeMode,
                        std::string_view artist, std::string_view title);

// The time label while dragging on the progress bar: remaining time in any
// mode other than 0.
std::string seekPreviewText(double positionSeconds, double totalSeconds, int timeMode);

// The title label's motion on each 33 ms tick (coordinates of the title panel).
struct TitleMotion {
    int mode = 0;      // 0 scroll, 1 still, 2 (and any other) bounce
    int direction = 0; // bounce: 0 moving right, other moving left
};
struct PanelGeometry {
    int left = 32, top = 3, width = 201, height = 73; // the title panel in its parent
};
// Returns the label's new left edge; may update motion.direction.
int stepTitle(TitleMotion& motion, int labelLeft, int labelTop, int labelWidth, int labelHeight,
              const PanelGeometry& panel = {});

} // namespace velmora::player
