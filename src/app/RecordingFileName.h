#pragma once
// The name a recording is saved under: its suffix follows the type chosen in
// the save dialog, so MP3 and Ogg data never land in a ".wav" file.

#include <string>

namespace velmora::app {

// The suffix of a save-dialog filter entry: 1 ".wav", 2 ".mp3", 3 ".ogg"
// (any other entry counts as WAV).
const char* recordingSuffix(int filterEntry);

// fileName (a name or a path) with the suffix of filterEntry: a name that
// already ends in that suffix (in any letter case) is kept; one that ends in
// another of the three recording suffixes (the dialog's default ".wav", or
// one the user typed) has it replaced; any other name gets the suffix added.
std::string recordingFileName(const std::string& fileName, int filterEntry);

} // namespace velmora::app
