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
    Kind kind() const override { return Kind::Libvisual; }
    // The actors by registry name (e.g. "lv_analyzer"), each shown by its
    // long name: those that draw in memory, and those that draw with GL when
    // glContextsAvailable().
    std::vector<PluginEntry> findPlugins() const override;
    std::vector<std::string> modules(const PluginEntry& plugin) const override;
    std::unique_ptr<Renderer> makeRenderer(const PluginEntry& plugin, int module) const override;
};

} // namespace velmora::vis::plugins
