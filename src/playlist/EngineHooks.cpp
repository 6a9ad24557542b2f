/*
 * Adapts the audio engine to the playlist through a callback that borrows the engine by reference.
 */
#include "playlist/EngineHooks.h"

#include "audio/Bass.h"
#include "audio/Engine.h"

namespace velmora::playlist {

ReaderTagSource::ModuleLoader engineModuleLoader(audio::Engine& engine) {
    return [&engine](const std::string& path) -> std::optional<std::string> {
        const audio::Handle music = engine.musicLoad(path, 0, 0, 0, 0);
        if (!music) return std::nullopt;
        // A missing tag becomes an empty name, which keeps nullopt for a module that failed to
        // load.
        std::string name = engine.channelGetTags(music, audio::TAG_MUSIC_NAME).value_or("");
        engine.musicFree(music);
        return name;
    };
}

double engineCpuPercent(audio::Engine& engine) {
    return engine.getCPU();
}

} // namespace velmora::playlist
