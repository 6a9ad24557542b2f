#pragma once
// What the playlist asks of the audio engine: a tracker module's name (the
// module is loaded from the file, its name tag read and the module freed)
// and the engine's CPU load for the meter.

#include "playlist/ReaderTagSource.h"

namespace audio {
class Engine;
}

namespace velmora::playlist {

// A module loader over an initialised engine (not owned; it must outlive the loader).
ReaderTagSource::ModuleLoader engineModuleLoader(audio::Engine& engine);

// The engine's CPU load in percent.
double engineCpuPercent(audio::Engine& engine);

} // namespace velmora::playlist
