/*
 * Loads a module into the engine, copies its texts into a ModuleTexts and frees the handle before
 * returning. engineModuleReader wraps that read in a function object, so its holder can read by
 * path alone without handling the engine.
 */
#include "tags/editor/core/ModuleTexts.h"

#include "audio/Engine.h"
#include "audio/EngineTypes.h"

namespace velmora::tageditor {

std::optional<ModuleTexts> readModuleTexts(audio::Engine& engine,
                                           const std::filesystem::path& path) {
    const audio::Handle music = engine.musicLoad(path.string(), 0, 0, {}, 0);
    if (!music) return std::nullopt;
    ModuleTexts texts;
    // A missing name or message becomes an empty string, so the caller cannot tell the two apart.
    texts.name = engine.channelGetTags(music, audio::TagType::MusicName).value_or("");
    texts.message = engine.channelGetTags(music, audio::TagType::MusicMessage).value_or("");
    // Asked for one index after another until no text comes back.
    for (std::uint32_t n = 0;; ++n) {
        auto text = engine.channelGetTags(music, audio::TagType::MusicInstrument + n);
        // Only a missing text ends the list; an empty one is kept, so position n stays instrument
        // n.
        if (!text) break;
        texts.instruments.push_back(std::move(*text));
    }
    for (std::uint32_t n = 0;; ++n) {
        auto text = engine.channelGetTags(music, audio::TagType::MusicSample + n);
        if (!text) break;
        texts.samples.push_back(std::move(*text));
    }
    engine.musicFree(music);
    return texts;
}

ModuleReader engineModuleReader(audio::Engine& engine) {
    return [&engine](const std::filesystem::path& path) { return readModuleTexts(engine, path); };
}

} // namespace velmora::tageditor
