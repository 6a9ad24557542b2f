#pragma once
// The visualisation plug-in hosts: the kinds of outside visualisation the
// visualizer window can run, what each kind lists, and the renderer one
// running plug-in is.
//
// Two kinds run on Linux: projectM (a plug-in is a folder of Milkdrop-style
// presets, its modules are the presets) and libvisual (a plug-in is an actor,
// with the one module of its own name). Visualisation plug-in files made for
// Windows are not hosted: no host for them exists here.
//
// Threads: a PluginKind is used on the caller's thread (the window's); a
// Renderer is made, used and destroyed on one render thread (PluginRunner),
// never on two.

#include "vis/Surface.h"
#include "vis/plugins/ActorParams.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace velmora::vis::plugins {

// The kind numbers are the ones config.ini stores as "VisType".
enum class Kind { None = 0, ProjectM = 1, Libvisual = 2 };

// A stored kind number as a kind: numbers of kinds not hosted here (the
// Windows kinds 3 and 4 of a file brought over from that system) read as None.
Kind kindFromNumber(int number);
// The names the options window lists, in kind-number order.
const std::vector<std::string>& kindNames();

// What is known of the song that plays, handed to the plug-in.
struct TrackFacts {
    std::string title;
    std::uint32_t rate = 0; // the channel's sample rate in Hz, 0 when nothing plays
    int channels = 0;       // 1 or 2, 0 when nothing plays
    double positionSeconds = 0;
    double lengthSeconds = 0;
};

// One block of the playing channel's sound: interleaved 16-bit samples of
// `channels` channels (1 or 2).
struct AudioBlock {
    const std::int16_t* samples = nullptr;
    int frames = 0;
    int channels = 0;
    std::uint32_t rate = 0;
};

// One running plug-in. Every call comes from the render thread.
class Renderer {
public:
    virtual ~Renderer() = default;
    // Loads what the plug-in needs (presets, GL context, actor) for frames of
    // width x height. False with a reason when it cannot run.
    virtual bool start(int width, int height, std::string* error) = 0;
    virtual void resize(int width, int height) = 0;
    // Switches to module `index` (a preset); kinds with one module ignore it.
    virtual void setModule(int index) = 0;
    // The song's facts: at its start, then about once a second while it
    // plays (the position moves; the title stays the same).
    virtual void setTrack(const TrackFacts& facts) = 0;
    // Settings for the plug-in by name (an actor's parameters); names it
    // does not have and values it refuses are left out. Kinds without
    // settings of this sort ignore them.
    virtual void setParameters(const ParamSettings&) {}
    // A mouse press at (x, y) of the frame.
    virtual void click(int x, int y) = 0;
    virtual void addAudio(const AudioBlock& block) = 0;
    // Draws the next frame into target (resized to the renderer's size).
    virtual bool render(Surface& target) = 0;

    // The runner's request to end, handed over before start(): a renderer
    // whose start has slow steps (waiting for its turn, loading presets)
    // looks at it between them and gives up early.
    void setStopToken(std::stop_token token) { stop_ = std::move(token); }

protected:
    bool stopRequested() const { return stop_.stop_requested(); }
    const std::stop_token& stopToken() const { return stop_; }

private:
    std::stop_token stop_;
};

// One entry of a kind's plug-in list.
struct PluginEntry {
    std::string name;           // what the list shows
    std::filesystem::path path; // the preset folder; empty for actors
    std::string id;             // the host's own name for it (an actor's registry name)
};

// A kind: its plug-ins, their modules, and a renderer for one of them.
class PluginKind {
public:
    virtual ~PluginKind() = default;
    virtual Kind kind() const = 0;
    virtual std::vector<PluginEntry> findPlugins() const = 0;
    virtual std::vector<std::string> modules(const PluginEntry& plugin) const = 0;
    // A renderer for module `module` of `plugin`; it is started on the render thread.
    virtual std::unique_ptr<Renderer> makeRenderer(const PluginEntry& plugin, int module) const = 0;
};

// The kind's host, or null for None. extraFolders: more folders whose
// first-level folders are projectM preset folders (VisPlugins/ of the program).
std::unique_ptr<PluginKind> makeKind(Kind kind,
                                     const std::vector<std::filesystem::path>& extraFolders = {});

} // namespace velmora::vis::plugins
