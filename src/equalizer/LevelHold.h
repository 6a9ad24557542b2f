#pragma once
// The held levels of the equalizer's two meters. Every 50 ms the channel's
// level comes in (left in the low 16 bits, right in the high 16 bits): each
// held level first falls by 1500, not below 0, then rises to the new level
// if that is higher. A full-scale peak thus falls back to 0 in 22 ticks
// (1.1 s). The meters run from 0 to 32768.

#include <cstdint>

namespace velmora::equalizer {

class LevelHold {
public:
    static constexpr int kDecayPerTick = 1500;
    static constexpr int kMeterMaximum = 32768;
    static constexpr int kTickMs = 50;

    // One tick with the channel's level word. The engine's failure value
    // (0xFFFFFFFF: no channel, or it could not be read) counts as silence, so
    // the meters fall instead of filling up.
    void update(std::uint32_t level);
    void reset() { left_ = right_ = 0; }

    int left() const { return left_; }   // 0 ... 65535
    int right() const { return right_; } // 0 ... 65535
    // What a meter shows: the held level within the meter's range.
    static int meterValue(int held) { return held > kMeterMaximum ? kMeterMaximum : held; }

private:
    int left_ = 0;
    int right_ = 0;
};

} // namespace velmora::equalizer
