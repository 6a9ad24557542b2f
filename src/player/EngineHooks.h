#pragma once
// What the playlist core asks of the audio engine, given to it as plain
// callbacks so the core itself does not depend on the engine: a tracker
// module's name (the module is loaded from the file, its name tag read and
// the module freed) and the engine's CPU load for the meter.

#include "playlist/ReaderTagSource.h"

namespace audio {
class Engine;
}

namespace velmora::player {

// A module loader over an initialised engine (not owned; it must outlive the loader).
playlist::ReaderTagSource::ModuleLoader engineModuleLoader(audio::Engine& engine);

// The engine's CPU load in percent.
double engineCpuPercent(audio::Engine& engine);

} // namespace velmora::player
