#pragma once
// CD drive helpers over libcdio. A "device" is a drive path (/dev/sr0) or a
// disc image libcdio opens (cue/bin, toc, nrg); "" means there is no drive.

#include <string>

namespace audio {

std::string defaultCdDrive();                 // the system's first drive, or ""
bool cdTrayIsOpen(const std::string& device); // false when unknown or no drive
bool cdOpenTray(const std::string& device);
bool cdCloseTray(const std::string& device);

} // namespace audio
