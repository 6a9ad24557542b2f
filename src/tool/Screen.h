#pragma once
#include "common/ConfigTable.h"

namespace velmora::tool {
// Size of the primary screen, as the player would see it in this environment
// (the offscreen platform's screen when there is no display).
ScreenSize primaryScreenSize();
} // namespace velmora::tool
