#pragma once
// The text the main window's information line shows while the mouse moves
// over a band or gain slider: the slider's hint, its value (the negated
// position, not the dB value) and "db", e.g. "31Hz 15 db" for the first band
// at the top. Positions next to the middle snap to it.

#include <string>
#include <string_view>

namespace velmora::equalizer {

std::string sliderReadout(std::string_view hint, int position);
// Where the hovered slider goes: -1 and 1 go to 0 (the middle catches the
// thumb); other positions stay.
int caughtPosition(int position);

} // namespace velmora::equalizer
