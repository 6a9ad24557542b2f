/*
 * Adapts engine calls for callers that know no engine; the loader captures the engine by reference
 * and frees each module it loads before returning.
 */
#include "player/EngineHooks.h"

#include "audio/Engine.h"
#include "audio/EngineTypes.h"

namespace velmora::player {

playlist::ReaderTagSource::ModuleLoader engineModuleLoader(audio::Engine& engine) {
    return [&engine](const std::string& path) -> std::optional<std::string> {
        const audio::Handle music = engine.musicLoad(path, 0, 0, {}, 0);
        // nullopt means the load failed; a module without a name gives an empty string.
        if (!music) return std::nullopt;
        std::string name = engine.channelGetTags(music, audio::TagType::MusicName).value_or("");
        engine.musicFree(music);
        return name;
    };
}

double engineCpuPercent(audio::Engine& engine) {
    return engine.getCPU();
}

} // namespace velmora::player
