#pragma once
// The options window's "Visualizer" tab: the plug-in kind (None, projectM,
// libvisual), the kind's plug-ins (projectM preset folders, libvisual
// actors), the chosen plug-in's modules (a folder's presets; an actor's own
// name), the full-screen resolution and "Config". A choice here stops the
// visualizer's plug-in and starts the new one; the stored choice is started
// again when the visualizer is attached at start-up.
//
// Visualisation plug-ins made for Windows are not hosted: the kinds listed
// are the two that run here.

#include "options/ui/OptionsPage.h"
#include "vis/plugins/PluginHost.h"
#include "vis/plugins/ProjectMHost.h"

#include <QPointer>
#include <QSize>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class VisualizerWindow;

namespace velmora::options {

class ActorConfigDialog;

class VisualizerPage : public OptionsPage {
    Q_OBJECT
public:
    // The resolution list's entries, in order.
    static const std::vector<QSize>& resolutions();

    explicit VisualizerPage(const OptionsContext& context, QWidget* parent = nullptr);
    ~VisualizerPage() override;
    void writeConfig(ConfigValues& values) const override;

    // The window the chosen plug-in draws in. The stored kind, plug-in,
    // module and resolution are handed to it and the plug-in starts (on its
    // own thread: this returns at once).
    void attachVisualizer(VisualizerWindow* window);

    QListWidget* PluginList;
    QLineEdit* Descript;
    QTableWidget* VisModules;
    QComboBox* cbVisType;
    QComboBox* cbScreenRes;
    QPushButton* btnConfigVis;

    // The handlers, by what the user does (tests call them too).
    void cbVisTypeChange(int kind);
    void PluginListClick();
    void VisModulesClick();
    void cbScreenResChange(int entry);
    void btnConfigVisClick();

    // Lists the kind's plug-ins, selects the first and shows its modules.
    void GetPlugin(vis::plugins::Kind kind);
    // The selected plug-in's name and modules (row 0 selected).
    void GetPluginInfo();

    // The open Config dialog of a libvisual actor, or null.
    ActorConfigDialog* actorConfigDialog() const;

private:
    void buildControls();
    void handChoiceToVisualizer();
    void showProjectMConfig();
    void showActorConfig();

    std::filesystem::path appDir_;
    std::shared_ptr<vis::plugins::PluginKind> kind_;
    std::vector<vis::plugins::PluginEntry> plugins_;
    VisualizerWindow* visualizer_ = nullptr;
    vis::plugins::ProjectMSettings projectMSettings_;
    QPointer<ActorConfigDialog> actorDialog_;
    // What was read at creation, applied when the visualizer is attached.
    int storedPlugin_ = 0;
    int storedModule_ = 0;
};

} // namespace velmora::options
