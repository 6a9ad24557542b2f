#pragma once
// libvisual 0.4: a plug-in is an actor that draws into memory, or with
// OpenGL into a context of its render thread's own (GlContext) read back into
// the frame; the GL actors are listed only where such a context can be
// made. Its one module has the actor's name.
// A mouse press is queued as a mouse-button event for the actor.
//
// libvisual keeps global state (its plug-in registry): every call into it
// from this host is made under one lock, so two renderers or a listing
// never run inside it at the same time.

#include "vis/plugins/PluginHost.h"

namespace velmora::vis::plugins {

class LibvisualKind : public PluginKind {
public:
    // settingsFile: where the user's values of the actors' parameters are
    // kept (VisPlugins/libvisual.ini); every start of an actor sets them.
    // Empty: the actors run with their own defaults.
    explicit LibvisualKind(std::filesystem::path settingsFile = {})
        : settingsFile_(std::move(settingsFile)) {}
    Kind kind() const override { return Kind::Libvisual; }
    // The actors by registry name (e.g. "lv_analyzer"), each shown by its
    // long name: those that draw in memory, and those that draw with GL when
    // glContextsAvailable().
    std::vector<PluginEntry> findPlugins() const override;
    std::vector<std::string> modules(const PluginEntry& plugin) const override;
    std::unique_ptr<Renderer> makeRenderer(const PluginEntry& plugin, int module) const override;

    // The actor's parameters with the stored values over its own, for the
    // Config dialog (an actor without any gives an empty list and true).
    // False with the reason when they cannot be read now. The caller's
    // thread only reads a description the actor's render thread left, or
    // makes an instance of its own of an actor that is not running.
    bool parameters(const PluginEntry& plugin, std::vector<ActorParam>& params,
                    std::string* error) const;
    const std::filesystem::path& settingsFile() const { return settingsFile_; }

private:
    std::filesystem::path settingsFile_;
};

} // namespace velmora::vis::plugins
