#pragma once
// The program's windows, each created once at start in this order and
// destroyed in reverse order at exit. Windows reach each other through these.

class MainWindow;
class PlaylistWindow;
class EqualizerWindow;
class VisualizerWindow;
class OptionsWindow;
class TagEditorWindow;
class PresetWindow;

namespace velmora::app {

struct AppInstances {
    MainWindow* mainWindow = nullptr;
    PlaylistWindow* playlist = nullptr;
    EqualizerWindow* equalizer = nullptr;
    VisualizerWindow* visualizer = nullptr;
    OptionsWindow* options = nullptr;
    TagEditorWindow* tagEditor = nullptr;
    PresetWindow* presetWindow = nullptr;
};

} // namespace velmora::app
