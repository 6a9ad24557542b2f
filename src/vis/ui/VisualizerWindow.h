#pragma once
// The visualisation plug-in window: borderless, title "Visualizer" with
// "Hide", a resize grip, its place, size and visibility kept in config.ini.
// Its panel (Panel1) shows the chosen plug-in's newest frame while a song
// plays and the background otherwise; a double-click switches full screen
// on and off, a mouse press goes to the plug-in.
//
// The options window's "Visualizer" tab chooses the kind, plug-in and module
// (setChoice) and starts and stops it; the main window starts it again for
// every new track, when the window is shown and when the program is
// restored. A plug-in runs on a thread of its own (vis::plugins::PluginRunner):
// nothing here waits for it to load, and a stop waits for it at most the
// runner's limit (a plug-in still ending then delays only the next start).
// The window's end waits for every plug-in thread to have ended.

#include "ui/ToolWindow.h"
#include "vis/plugins/ChannelSound.h"
#include "vis/plugins/PluginHost.h"
#include "vis/plugins/PluginRunner.h"

#include <chrono>
#include <memory>

namespace velmora::player {
class Player;
}

class VisualizerWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    // The size the window takes when it leaves full screen.
    static constexpr QSize kAfterFullScreen{400, 250};
    // How long the window's end waits for a plug-in still ending.
    static constexpr std::chrono::seconds kEndingLimit{10};

    // player: what plays (null in tests that show no sound).
    VisualizerWindow(const velmora::ConfigReader& config, velmora::player::Player* player = nullptr,
                     QWidget* parent = nullptr);
    ~VisualizerWindow() override;
    void writeConfig(velmora::ConfigValues& values) const;

    // The plug-in the options window chose; a null kind means none. It takes
    // effect at the next StartPlugin.
    void setChoice(std::shared_ptr<const velmora::vis::plugins::PluginKind> kind,
                   velmora::vis::plugins::PluginEntry plugin, int module);
    // A new module (preset) for the running plug-in and the next start.
    void setModule(int module);
    // New settings for the plug-in `pluginId` (an actor's parameters),
    // carried out by its render thread when it is the one running; the
    // next start reads them from where they are kept.
    void setParameters(const std::string& pluginId, velmora::vis::plugins::ParamSettings settings);
    // The chosen plug-in (its id is empty when none is chosen).
    const velmora::vis::plugins::PluginEntry& plugin() const { return plugin_; }
    // The frame size in full screen (the options window's resolution).
    void setFullScreenSize(QSize size) { fullScreenSize_ = size; }
    QSize fullScreenSize() const { return fullScreenSize_; }

    // Ends any running instance, then starts the chosen plug-in at the
    // panel's size, fed from the playing channel. Nothing starts while the
    // window is hidden or when no plug-in is chosen.
    void StartPlugin();
    // Ends the running instance (its thread is joined, or when it is still
    // in a long step, left to end before the next start).
    void StopPlugin();

    // Starts the plug-in again whenever `window` (the main window) comes
    // back from being minimised.
    void restartOnRestoreOf(QWidget* window);

    bool fullScreen() const { return fullScreen_; }
    void toggleFullScreen();
    QWidget* panel() const;
    const velmora::vis::plugins::PluginRunner& runner() const { return runner_; }
    // Instances started since the window was made.
    int startedInstances() const { return started_; }

protected:
    void hideButtonClick() override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Panel;
    void panelResized(QSize size);
    void panelClicked(QPoint at);
    void frameArrived();

    velmora::player::Player* player_;
    std::shared_ptr<velmora::vis::plugins::ChannelSound> sound_;
    velmora::vis::plugins::PluginRunner runner_;
    std::shared_ptr<const velmora::vis::plugins::PluginKind> kind_;
    velmora::vis::plugins::PluginEntry plugin_;
    int module_ = 0;
    Panel* panel_;
    QSize fullScreenSize_{800, 600};
    bool fullScreen_ = false;
    int started_ = 0;
    QWidget* restoreSource_ = nullptr;
    std::shared_ptr<std::atomic<bool>> repaintPosted_;
};
