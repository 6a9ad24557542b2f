/*
 * Lets the user pick a visualisation engine, one of its plug-ins and a module, and passes that
 * choice to a VisualizerWindow. The lists fill from the top down: the kind creates kind_ and
 * plugins_, and the selected plug-in fills the module table. A PluginList row is an index into
 * plugins_, so both are refilled together. handChoiceToVisualizer turns the current rows into a
 * setChoice call, which has to come before StartPlugin. Until attachVisualizer supplies a window,
 * the page only works on its own lists.
 */
#include "options/ui/VisualizerPage.h"

#include "options/ui/ActorConfigDialog.h"
#include "platform/AppPaths.h"
#include "player/Player.h"
#include "ui/Messages.h"
#include "vis/plugins/LibvisualHost.h"
#include "vis/ui/VisualizerWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace velmora::options {

using namespace vis::plugins;

namespace {

// The caption of the tab's group, spaces as the design has them.
const char* const kGroupCaption =
    " Available Plugins                        Description of Plugins";
constexpr int kModuleRowHeight = 16;

// The constructor loads from this path and showProjectMConfig saves to it, so both have to get it
// here.
std::filesystem::path projectMSettingsFile(const std::filesystem::path& appDir) {
    return appDir / "VisPlugins" / "projectm.ini";
}

std::filesystem::path libvisualSettingsFile(const std::filesystem::path& appDir) {
    return appDir / "VisPlugins" / "libvisual.ini";
}

} // namespace

// The order matches the entries of cbScreenRes, whose index is used directly: entry 2 is 640 by
// 480. The list is built at the first call and lives until the program ends, so the reference
// stays valid.
const std::vector<QSize>& VisualizerPage::resolutions() {
    static const std::vector<QSize> sizes{{320, 240}, {512, 384},  {640, 480},
                                          {800, 600}, {1024, 768}, {1280, 1024}};
    return sizes;
}

VisualizerPage::VisualizerPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabVisualizer", parent), appDir_(context.appDir),
      projectMSettings_(loadProjectMSettings(projectMSettingsFile(context.appDir))) {
    buildControls();
    const ConfigReader& config = context.config;
    // The stored kind, then its list; the plug-in and module are started
    // when the visualizer is attached.
    const int kind = config.integer(ConfigKey::OptionsVisType);
    // The cast uses the Kind value as a combo index, so kindNames() has to list the names in the
    // order of the enum.
    cbVisType->setCurrentIndex(int(kindFromNumber(kind)));
    // Setting the index by program does not send activated, so the handler is called by hand to
    // fill the lists.
    cbVisTypeChange(cbVisType->currentIndex());
    storedPlugin_ = config.integer(ConfigKey::OptionsPlgSelect);
    storedModule_ = config.integer(ConfigKey::OptionsModSelect);
    // The folders may hold fewer plug-ins than when the row was stored. With 3 found and row 7
    // stored, the first row chosen by GetPlugin stays selected.
    if (storedPlugin_ >= 0 && storedPlugin_ < PluginList->count()) {
        PluginList->setCurrentRow(storedPlugin_);
        // Refills the module table for this plug-in and selects its first row, so the stored
        // module can only be checked and selected after it.
        GetPluginInfo();
    }
    if (storedModule_ >= 0 && storedModule_ < VisModules->rowCount())
        VisModules->selectRow(storedModule_);
    const int resolution = config.integer(ConfigKey::OptionsScreenRes);
    if (resolution >= 0 && resolution < cbScreenRes->count())
        cbScreenRes->setCurrentIndex(resolution);
}

VisualizerPage::~VisualizerPage() {
    // An open actor Config dialog keeps its values at exit too.
    if (actorDialog_) actorDialog_->close();
}

void VisualizerPage::buildControls() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);

    auto* group = new QGroupBox(kGroupCaption, this);
    group->setObjectName("GroupBoxVis");
    auto* inner = new QGridLayout(group);
    inner->setContentsMargins(3, 2, 3, 3);
    inner->setHorizontalSpacing(4);
    inner->setVerticalSpacing(2);
    PluginList = new QListWidget(group);
    PluginList->setObjectName("PluginList");
    Descript = new QLineEdit(group);
    Descript->setObjectName("Descript");
    Descript->setReadOnly(true);
    VisModules = new QTableWidget(0, 1, group);
    VisModules->setObjectName("VisModules");
    VisModules->horizontalHeader()->hide();
    VisModules->horizontalHeader()->setStretchLastSection(true);
    VisModules->verticalHeader()->hide();
    VisModules->verticalHeader()->setDefaultSectionSize(kModuleRowHeight);
    // The header's own minimum comes from the font and style and could hold the rows taller than
    // kModuleRowHeight, so it is lowered as well.
    VisModules->verticalHeader()->setMinimumSectionSize(kModuleRowHeight);
    VisModules->setSelectionBehavior(QAbstractItemView::SelectRows);
    VisModules->setSelectionMode(QAbstractItemView::SingleSelection);
    VisModules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VisModules->setShowGrid(false);
    inner->addWidget(PluginList, 0, 0, 2, 1);
    inner->addWidget(Descript, 0, 1);
    inner->addWidget(VisModules, 1, 1);
    inner->setColumnStretch(0, 1);
    inner->setColumnStretch(1, 1);

    cbVisType = new QComboBox(this);
    cbVisType->setObjectName("cbVisType");
    for (const std::string& name : kindNames())
        cbVisType->addItem(QString::fromStdString(name));
    cbVisType->setToolTip("The visualisation engines this system has: projectM presets and "
                          "libvisual actors. Winamp, Sonique, Windows Media Player and BassBox "
                          "plug-ins are Windows libraries and cannot run here.");
    cbScreenRes = new QComboBox(this);
    cbScreenRes->setObjectName("cbScreenRes");
    // The entries as the design spells them ("320X240" included).
    for (const char* text : {"320X240", "512x384", "640x480", "800x600", "1024x768", "1280x1024"})
        cbScreenRes->addItem(text);
    btnConfigVis = new QPushButton("Config", this);
    btnConfigVis->setObjectName("btnConfigVis");
    btnConfigVis->setToolTip("Config");

    auto* kindLabel = new QLabel("Visualizations Kind", this);
    kindLabel->setObjectName("lbVisType");
    auto* resLabel = new QLabel("Visualizations Resolutions", this);
    resLabel->setObjectName("lbScreenRes");
    grid->addWidget(group, 0, 0, 1, 3);
    grid->addWidget(kindLabel, 1, 0);
    grid->addWidget(resLabel, 1, 1);
    grid->addWidget(cbVisType, 2, 0);
    grid->addWidget(cbScreenRes, 2, 1);
    grid->addWidget(btnConfigVis, 2, 2);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Only the user's choices run these; selecting by program runs none.
    connect(cbVisType, &QComboBox::activated, this, &VisualizerPage::cbVisTypeChange);
    connect(cbScreenRes, &QComboBox::activated, this, &VisualizerPage::cbScreenResChange);
    // The clicked item is not passed on: the handlers read the current row, which the mouse press
    // has already moved.
    connect(PluginList, &QListWidget::itemClicked, this, [this] { PluginListClick(); });
    connect(VisModules, &QTableWidget::cellClicked, this, [this] { VisModulesClick(); });
    connect(btnConfigVis, &QPushButton::clicked, this, &VisualizerPage::btnConfigVisClick);
}

// An empty list has the current row -1, which is stored as 0, the first entry at the next start.
void VisualizerPage::writeConfig(ConfigValues& values) const {
    values.set(ConfigKey::OptionsScreenRes, cbScreenRes->currentIndex());
    values.set(ConfigKey::OptionsVisType, cbVisType->currentIndex());
    values.set(ConfigKey::OptionsPlgSelect, std::max(0, PluginList->currentRow()));
    values.set(ConfigKey::OptionsModSelect, std::max(0, VisModules->currentRow()));
}

// A null window detaches the page, and its handlers then skip the visualizer. Otherwise the
// full-screen size and the choice are handed over before the start, so that the plug-in begins
// with both.
void VisualizerPage::attachVisualizer(VisualizerWindow* window) {
    visualizer_ = window;
    if (!visualizer_) return;
    cbScreenResChange(cbScreenRes->currentIndex());
    // The stored plug-in and module, started as a click on them would.
    handChoiceToVisualizer();
    visualizer_->StartPlugin();
}

// Nothing is started for the new kind. GetPlugin selects its first plug-in, but the window keeps
// the empty choice until a later click or an accepted projectM Config dialog hands one over.
void VisualizerPage::cbVisTypeChange(int kind) {
    // The running instance ends with its kind.
    if (visualizer_) {
        // Stopped before the choice is emptied and before GetPlugin lets go of the old kind_.
        visualizer_->StopPlugin();
        visualizer_->setChoice(nullptr, {}, 0);
    }
    VisModules->setRowCount(0);
    Descript->clear();
    GetPlugin(kindFromNumber(kind));
}

// Replaces kind_ and searches for its plug-ins again at each call, so files added since then are
// found. A kind that is neither projectM nor libvisual leaves kind_ null and the list empty, which
// the other methods treat as nothing to choose.
void VisualizerPage::GetPlugin(Kind kind) {
    PluginList->clear();
    plugins_.clear();
    kind_.reset();
    if (kind == Kind::ProjectM) {
        // The system's presets come first, followed by the program's own VisPlugins folders.
        std::vector<std::filesystem::path> folders{ProjectMKind::systemPresetFolder()};
        for (const auto& folder : platform::dataFolders(appDir_, "VisPlugins"))
            folders.push_back(folder);
        kind_ = std::make_shared<ProjectMKind>(std::move(folders), projectMSettings_);
    } else if (kind == Kind::Libvisual) {
        kind_ = std::make_shared<LibvisualKind>(libvisualSettingsFile(appDir_));
    }
    if (!kind_) return;
    plugins_ = kind_->findPlugins();
    for (const PluginEntry& plugin : plugins_)
        PluginList->addItem(QString::fromStdString(plugin.name));
    if (plugins_.empty()) {
        // GetPluginInfo is not reached without plug-ins, so the old description and modules are
        // cleared here.
        Descript->clear();
        VisModules->setRowCount(0);
        return;
    }
    PluginList->setCurrentRow(0);
    // A selection made by program runs no click handler, so the modules are filled by a direct
    // call.
    GetPluginInfo();
}

// Both fields are emptied first, so each early return leaves them blank instead of showing the
// modules of the previous plug-in.
void VisualizerPage::GetPluginInfo() {
    const int row = PluginList->currentRow();
    VisModules->setRowCount(0);
    Descript->clear();
    if (!kind_ || row < 0 || row >= int(plugins_.size())) return;
    const PluginEntry& plugin = plugins_[std::size_t(row)];
    const std::vector<std::string> modules = kind_->modules(plugin);
    if (modules.empty()) return;
    Descript->setText(kind_->kind() == Kind::Libvisual ? QString("Available Module")
                                                       : QString::fromStdString(plugin.name));
    // The rows have to exist before setItem, which ignores a row outside the table. The table then
    // owns the items.
    VisModules->setRowCount(int(modules.size()));
    for (std::size_t i = 0; i < modules.size(); ++i)
        VisModules->setItem(int(i), 0, new QTableWidgetItem(QString::fromStdString(modules[i])));
    VisModules->selectRow(0);
}

// Without a valid row the window gets an empty choice, so it does not keep a plug-in that is no
// longer listed. A missing module row counts as module 0.
void VisualizerPage::handChoiceToVisualizer() {
    if (!visualizer_) return;
    const int row = PluginList->currentRow();
    if (!kind_ || row < 0 || row >= int(plugins_.size())) {
        visualizer_->setChoice(nullptr, {}, 0);
        return;
    }
    visualizer_->setChoice(kind_, plugins_[std::size_t(row)],
                           std::max(0, VisModules->currentRow()));
}

// The old plug-in is stopped before the lists change. GetPluginInfo selects the first module, so a
// click on a plug-in starts it with module 0, even when it was already the selected one.
void VisualizerPage::PluginListClick() {
    if (visualizer_) visualizer_->StopPlugin();
    GetPluginInfo();
    handChoiceToVisualizer();
    if (visualizer_) visualizer_->StartPlugin();
}

void VisualizerPage::VisModulesClick() {
    // Presets are switched in the running plug-in; an actor has one module.
    if (!visualizer_ || !kind_ || kind_->kind() != Kind::ProjectM) return;
    const int row = VisModules->currentRow();
    if (row < 0) return;
    // With row 4 clicked, setModule gets 4 and the choice handed over next carries the same 4, so
    // StartPlugin does not go back to an earlier preset.
    visualizer_->setModule(row);
    handChoiceToVisualizer();
    visualizer_->StartPlugin();
}

void VisualizerPage::cbScreenResChange(int entry) {
    // A combo box without a selection gives -1, which is ignored along with entries past the end
    // of the list.
    if (!visualizer_ || entry < 0 || entry >= int(resolutions().size())) return;
    visualizer_->setFullScreenSize(resolutions()[std::size_t(entry)]);
}

void VisualizerPage::btnConfigVisClick() {
    if (!kind_ || PluginList->count() == 0) return;
    // The projectM settings open in a modal dialog and take effect on OK. An actor's settings open
    // in a window that stays open beside the others and passes on each change.
    if (kind_->kind() == Kind::ProjectM) showProjectMConfig();
    if (kind_->kind() == Kind::Libvisual) showActorConfig();
}

ActorConfigDialog* VisualizerPage::actorConfigDialog() const {
    return actorDialog_.data();
}

// At most one actor dialog is open. Asking for the same actor again brings it to the front;
// another actor's dialog is closed first.
void VisualizerPage::showActorConfig() {
    const int row = PluginList->currentRow();
    // The cast gives null both for another kind and when there is no kind at all.
    auto* libvisual = dynamic_cast<LibvisualKind*>(kind_.get());
    if (!libvisual || row < 0 || row >= int(plugins_.size())) return;
    const PluginEntry plugin = plugins_[std::size_t(row)];
    if (actorDialog_) {
        if (actorDialog_->actor() == plugin.id) {
            actorDialog_->raise();
            actorDialog_->activateWindow();
            return;
        }
        actorDialog_->close(); // keeps the other actor's values
    }
    std::vector<ActorParam> params;
    std::string error;
    if (!libvisual->parameters(plugin, params, &error)) {
        ui::showMessage(QMessageBox::Information,
                        "The settings cannot be shown: " + QString::fromStdString(error), this);
        return;
    }
    // Each change goes to the actor's render thread, never into libvisual
    // from this thread.
    QPointer<VisualizerWindow> visualizer = visualizer_;
    // The id is captured with the function, so changes stay tied to this actor even after another
    // plug-in is selected in the list.
    auto apply = [visualizer, id = plugin.id](const ParamSettings& settings) {
        if (visualizer) visualizer->setParameters(id, settings);
    };
    actorDialog_ =
        new ActorConfigDialog(plugin.id, QString::fromStdString(plugin.name), std::move(params),
                              libvisual->settingsFile(), std::move(apply), window());
    // The dialog is deleted once it is closed, so the page has no delete for it.
    actorDialog_->setAttribute(Qt::WA_DeleteOnClose);
    actorDialog_->move(window()->pos() + QPoint(5, 5));
    actorDialog_->show();
}

void VisualizerPage::showProjectMConfig() {
    QDialog dialog(this);
    dialog.setObjectName("ProjectMConfig");
    dialog.setWindowTitle("projectM");
    auto* form = new QFormLayout(&dialog);
    auto* seconds = new QSpinBox(&dialog);
    seconds->setRange(0, 3600);
    // Shown in place of the lowest value, so 0 reads "stay" and 5 reads "5 s".
    seconds->setSpecialValueText("stay");
    seconds->setSuffix(" s");
    seconds->setValue(projectMSettings_.presetSeconds);
    auto* hardCuts = new QCheckBox("Cut on strong beats", &dialog);
    hardCuts->setChecked(projectMSettings_.hardCuts);
    auto* beat = new QDoubleSpinBox(&dialog);
    beat->setRange(0.1, 5.0);
    beat->setSingleStep(0.1);
    // The box rounds to one decimal: a stored 1.32 shows as 1.3, and OK then stores 1.3.
    beat->setDecimals(1);
    beat->setValue(projectMSettings_.beatSensitivity);
    auto* meshX = new QSpinBox(&dialog);
    // A stored value outside the range is pulled to its nearest end, so 200 columns show as 128
    // and OK stores 128. The ranges are set before the values for that reason.
    meshX->setRange(8, 128);
    meshX->setValue(projectMSettings_.meshX);
    auto* meshY = new QSpinBox(&dialog);
    meshY->setRange(6, 96);
    meshY->setValue(projectMSettings_.meshY);
    form->addRow("Preset time", seconds);
    form->addRow(QString(), hardCuts);
    form->addRow("Beat sensitivity", beat);
    form->addRow("Mesh columns", meshX);
    form->addRow("Mesh rows", meshY);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel returns before projectMSettings_ is touched, so neither the file nor the running
    // plug-in changes.
    if (dialog.exec() != QDialog::Accepted) return;
    projectMSettings_.presetSeconds = seconds->value();
    projectMSettings_.hardCuts = hardCuts->isChecked();
    projectMSettings_.beatSensitivity = float(beat->value());
    projectMSettings_.meshX = meshX->value();
    projectMSettings_.meshY = meshY->value();
    std::string error;
    // A failed save only brings a warning. The new values are already in projectMSettings_ and
    // still apply until the program ends.
    if (!saveProjectMSettings(projectMSettingsFile(appDir_), projectMSettings_, &error))
        ui::showMessage(
            QMessageBox::Warning,
            "The projectM settings could not be saved: " + QString::fromStdString(error), this);
    // The existing kind takes the new settings directly; one made later by GetPlugin is built from
    // projectMSettings_.
    if (auto* projectM = dynamic_cast<ProjectMKind*>(kind_.get()))
        projectM->setSettings(projectMSettings_);
    // The running plug-in starts again with them.
    if (visualizer_) {
        handChoiceToVisualizer();
        visualizer_->StartPlugin();
    }
}

} // namespace velmora::options
