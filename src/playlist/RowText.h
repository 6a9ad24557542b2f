#pragma once
// What a playlist row, the counter label and the CPU meter show.

#include <functional>
#include <string>
#include <string_view>

namespace velmora::playlist {

class Playlist;

// Width of a text in pixels in the font it is drawn with.
using TextWidth = std::function<int(std::string_view)>;

// Shortens a path one step at a time while it is wider than maxWidth: the
// first folder becomes "...", then each following folder is dropped, then
// the root is dropped (".../name"), and at last only the name is left. The
// name itself is never cut.
std::string pathEllipsis(std::string_view path, int maxWidth, const TextWidth& width);

// The row's text in the list's format: 0 the path shortened to maxWidth,
// 1 the file name, 2 "Artist - Title" trimmed; with the counter on, preceded
// by the row number and ". ".
std::string rowDisplayText(const Playlist& list, int row, int maxWidth, const TextWidth& width);

// "00012 of 00345": the focused row's number and the row count, each padded
// to 5 digits ("00000" for no focused row).
std::string counterText(int itemIndex, int count);

// The CPU meter's position (range 0 .. 1000) for a load in percent.
int cpuMeterValue(double cpuPercent);

} // namespace velmora::playlist
