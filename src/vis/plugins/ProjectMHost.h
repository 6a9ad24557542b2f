#pragma once
// projectM: a plug-in is a folder of Milkdrop-style presets (".milk" files),
// its modules are the presets in name order. Frames are drawn by projectM
// with OpenGL on a context of the render thread's own (GlContext: Qt's where
// its platform offers OpenGL, EGL's surfaceless one otherwise).
//
// One projectM instance at a time in the process: libprojectM 3.1 keeps
// process-wide state that each instance sets up and tears down again (its
// preset parser's function and operator tables, the thread that evaluates
// the second preset of a blend and that thread's handle and signals), so a
// second instance alongside a first breaks both. A renderer's start waits
// for its turn (giving up when its runner asks it to end); instances are
// made and destroyed under one process-wide lock.

#include "vis/plugins/PluginHost.h"

namespace velmora::vis::plugins {

// The settings a user may change for projectM ("Config").
struct ProjectMSettings {
    int presetSeconds = 30;       // a preset's time before projectM moves on (0: stays)
    bool hardCuts = false;        // cut to the next preset on a strong beat
    float beatSensitivity = 1.0f; // 0.1 .. 5
    int meshX = 32;               // the warp mesh's columns
    int meshY = 24;               // and rows
};

// Reads and writes the settings file (an INI file, section "projectM");
// a missing file or key gives the defaults.
ProjectMSettings loadProjectMSettings(const std::filesystem::path& file);
bool saveProjectMSettings(const std::filesystem::path& file, const ProjectMSettings& settings,
                          std::string* error);

class ProjectMKind : public PluginKind {
public:
    // folders: where preset folders are looked for, each first-level folder
    // with at least one preset being a plug-in (the system's presets first).
    explicit ProjectMKind(std::vector<std::filesystem::path> folders,
                          ProjectMSettings settings = {});
    // The folder of the presets Debian's projectm-data installs.
    static std::filesystem::path systemPresetFolder();

    Kind kind() const override { return Kind::ProjectM; }
    std::vector<PluginEntry> findPlugins() const override;
    std::vector<std::string> modules(const PluginEntry& plugin) const override;
    std::unique_ptr<Renderer> makeRenderer(const PluginEntry& plugin, int module) const override;

    void setSettings(const ProjectMSettings& settings) { settings_ = settings; }
    const ProjectMSettings& settings() const { return settings_; }

    // projectM instances alive in the process now, and the most that were
    // ever alive at once (for the tests: never more than one).
    static int liveInstances();
    static int mostInstancesAtOnce();

private:
    std::vector<std::filesystem::path> folders_;
    ProjectMSettings settings_;
};

// The preset files of a folder in name order (the modules' order).
std::vector<std::filesystem::path> presetFiles(const std::filesystem::path& folder);

} // namespace velmora::vis::plugins
