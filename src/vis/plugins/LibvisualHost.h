#pragma once
// libvisual 0.4: a plug-in is an actor that draws into memory (the actors
// that need a GL context are left out); its one module has the actor's name.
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
    // The actors that draw without GL, by registry name (e.g. "lv_analyzer"),
    // each shown by its long name.
    std::vector<PluginEntry> findPlugins() const override;
    std::vector<std::string> modules(const PluginEntry& plugin) const override;
    std::unique_ptr<Renderer> makeRenderer(const PluginEntry& plugin, int module) const override;
};

} // namespace velmora::vis::plugins
