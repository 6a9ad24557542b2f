#pragma once
// The seven windows of the program, created in their fixed order (main
// window, playlist, equalizer, visualizer, options, tag editor, preset
// dialog), each reading its settings while it is created, and destroyed in
// reverse order, so every window created after the main window goes first.

#include "app/AppInstances.h"
#include "app/SessionAutosave.h"
#include "app/WindowBindings.h"
#include "audio/Engine.h"
#include "player/Player.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmora::app {

class ProgramWindows {
public:
    // args: the command line without the program name; appDirOverride as for MainWindow.
    explicit ProgramWindows(const std::vector<std::string>& args,
                            std::filesystem::path appDirOverride = {});
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    AppInstances& instances() { return instances_; }
    MainWindow& mainWindow() { return *mainWindow_; }
    audio::Engine& engine() { return *engine_; }
    player::Player& player() { return *player_; }
    // False when the main window's start-up ended the program at once.
    bool created() const { return presetWindow_ != nullptr; }
    // Snapping, the magnifier and the hot keys (null when not created).
    WindowBindings* bindings() { return bindings_.get(); }
    // The background saves of config.ini and Playlist.vpl (null when not created).
    SessionAutosave* autosave() { return autosave_.get(); }
    // What could not be read while the windows were created (config.ini, the
    // saved playlist), each reason once. They are shown in one message as soon
    // as the message loop runs; reportReadProblems() shows them at once.
    const std::vector<std::string>& readProblems() const { return readProblems_; }
    void reportReadProblems();

private:
    void noteReadProblem(const std::string& problem);
    // config.ini and Playlist.vpl kept up to date while the program runs.
    void startAutosave();

    AppInstances instances_;
    // The program's one audio engine; the main window frees it when destroyed.
    std::unique_ptr<audio::Engine> engine_;
    // What plays: every window drives it; the main window releases it.
    std::unique_ptr<player::Player> player_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<PlaylistWindow> playlist_;
    std::unique_ptr<EqualizerWindow> equalizer_;
    std::unique_ptr<VisualizerWindow> visualizer_;
    std::unique_ptr<OptionsWindow> options_;
    std::unique_ptr<TagEditorWindow> tagEditor_;
    std::unique_ptr<PresetWindow> presetWindow_;
    std::unique_ptr<WindowBindings> bindings_;
    std::unique_ptr<SessionAutosave> autosave_; // made last, destroyed first
    std::vector<std::string> readProblems_;
};

} // namespace velmora::app
