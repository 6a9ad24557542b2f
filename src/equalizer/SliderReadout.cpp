/*
 * Formats a slider's hover text and picks where its thumb rests: position 3 reads as -3, position
 * -1 becomes 0.
 */
#include "equalizer/SliderReadout.h"

namespace velmora::equalizer {

std::string sliderReadout(std::string_view hint, int position) {
    std::string text(hint);
    text += ' ';
    text += std::to_string(-position);
    text += " db";
    return text;
}

int caughtPosition(int position) {
    return position >= -1 && position <= 1 ? 0 : position;
}

} // namespace velmora::equalizer
