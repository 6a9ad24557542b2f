#pragma once
// The texts of a tracker module as the audio engine reads them: the module is
// loaded from the file, its name, message, instrument and sample texts read,
// and the module freed again (also when reading fails).

#include "tags/editor/core/EditorLogic.h"

namespace audio {
class Engine;
}

namespace velmora::tageditor {

// nullopt when the engine cannot load the file as a module.
std::optional<ModuleTexts> readModuleTexts(audio::Engine& engine,
                                           const std::filesystem::path& path);

// A reader over an initialised engine (not owned; it must outlive the reader).
ModuleReader engineModuleReader(audio::Engine& engine);

} // namespace velmora::tageditor
