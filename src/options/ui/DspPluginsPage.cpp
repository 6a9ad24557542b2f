/*
 * Lists plug-in files and runs the chosen one on the player's channels through a DspSession. The
 * list rows and paths_ run in parallel; startDsp turns the current row into a path, starts it in
 * the session and hands the resulting entry to the player. The player is set to 0 before the
 * session changes or goes away, so that it does not keep the entry of a plug-in being replaced. An
 * open Config dialog works on the same session and is closed first, which saves its values.
 */
#include "options/ui/DspPluginsPage.h"

#include "options/dsp/PluginSearch.h"
#include "options/ui/DspConfigDialog.h"
#include "player/Player.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>

namespace velmora::options {

DspPluginsPage::DspPluginsPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabDsp", parent), player_(context.player), appDir_(context.appDir),
      count_(new QLabel("AvailableDSP Plugins: 0", this)), list_(new QListWidget(this)),
      version_(new QLineEdit("0", this)), name_(new QLineEdit("No Plugin", this)),
      modules_(new QComboBox(this)), config_(new QPushButton("Config", this)) {
    // The session below takes this host when there is no player, so it must exist first. ownHost_
    // is declared before session_ and is therefore destroyed after it.
    if (!player_) ownHost_ = std::make_unique<audio::ladspa::Host>();
    session_ =
        std::make_unique<DspSession>(player_ ? player_->dspHost() : *ownHost_, appDir_ / "dsp.ini");
    count_->setObjectName("DsPCount");
    list_->setObjectName("DspListBox");
    version_->setObjectName("DspVersion");
    name_->setObjectName("DspName");
    modules_->setObjectName("DspModules");
    config_->setObjectName("configDsp");
    config_->setToolTip("Config");
    config_->setMinimumWidth(config_->fontMetrics().horizontalAdvance("Config") + 18);
    version_->setReadOnly(true);
    name_->setReadOnly(true);
    modules_->addItem("None");
    modules_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    modules_->setMinimumContentsLength(8);
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance("Available DSP Plugins: 0000"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->addWidget(count_, 0, 0);
    grid->addWidget(list_, 1, 0, 7, 1);
    auto* versionLabel = new QLabel("Version:", this);
    auto* nameLabel = new QLabel("Dsp Name:", this);
    auto* modulesLabel = new QLabel("Dsp Modules:", this);
    grid->addWidget(versionLabel, 1, 1);
    grid->addWidget(version_, 2, 1);
    grid->addWidget(nameLabel, 3, 1);
    grid->addWidget(name_, 4, 1);
    grid->addWidget(modulesLabel, 5, 1);
    grid->addWidget(modules_, 6, 1);
    grid->addWidget(config_, 7, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // A click runs the entry, even the one already running (it starts again).
    connect(list_, &QListWidget::itemClicked, this, [this] { startDsp(); });
    connect(config_, &QPushButton::clicked, this, &DspPluginsPage::openConfig);

    updateDspList();
    // The stored entry runs before anything plays.
    const int stored = int(context.config.integer(ConfigKey::OptionsDspSelection));
    // With three plug-ins count() is 4, so a stored 4 or -1 falls back to row 0. setCurrentRow
    // does not emit itemClicked, hence the direct call of startDsp.
    list_->setCurrentRow(stored >= 0 && stored < list_->count() ? stored : 0);
    startDsp();
}

// session_ is destroyed only after this body, so the closing dialog can still save through it and
// the player lets go of its entry in time.
DspPluginsPage::~DspPluginsPage() {
    if (dialog_) dialog_->close(); // an open Config dialog keeps its values at exit too
    if (player_) player_->setDspPlugin(0);
}

// Each row gets one entry in paths_, in the same order. Clearing also drops the current row, so
// one has to be selected again before startDsp; the running plug-in is not touched.
void DspPluginsPage::updateDspList() {
    list_->setUpdatesEnabled(false);
    list_->clear();
    paths_.clear();
    list_->addItem("none");
    paths_.emplace_back();
    for (const std::filesystem::path& file :
         findPlugins(pluginFolders(appDir_, std::getenv("LADSPA_PATH")))) {
        list_->addItem(QString::fromStdString(file.filename().string()));
        list_->item(list_->count() - 1)->setToolTip(QString::fromStdString(file.string()));
        paths_.push_back(file);
    }
    list_->setUpdatesEnabled(true);
}

void DspPluginsPage::startDsp() {
    // The dialog belongs to the plug-in that goes: closing it keeps its values.
    if (dialog_) dialog_->close();
    dialog_ = nullptr;
    const int row = list_->currentRow();
    std::optional<std::filesystem::path> file;
    // Row 0, and -1 when nothing is selected, leave file empty, which means no plug-in.
    if (row > 0 && row < int(paths_.size())) file = paths_[std::size_t(row)];
    // Freed and replaced: the player drops the old entry from the channel
    // before the new plug-in goes on.
    if (player_) player_->setDspPlugin(0);
    const DspStatus status = session_->start(file);
    // The row "none" is not counted: four rows give 3.
    if (file) count_->setText(QString("Available DSP Plugins: %1").arg(list_->count() - 1));
    // A long name shows from its start; the whole of it is its tip.
    name_->setText(QString::fromStdString(status.name));
    name_->setCursorPosition(0);
    name_->setToolTip(name_->text());
    version_->setText(QString::fromStdString(status.version));
    modules_->clear();
    for (const std::string& module : status.modules)
        modules_->addItem(QString::fromStdString(module));
    if (modules_->count() > 0) modules_->setCurrentIndex(0);
    config_->setEnabled(status.running);
    // A start that yields no plug-in leaves the player at the 0 set above.
    if (player_ && session_->plugin() != 0) player_->setDspPlugin(session_->plugin());
}

void DspPluginsPage::openConfig() {
    if (session_->plugin() == 0) return;
    if (!dialog_) {
        // The dialog refers to the session and deletes itself on close. That deletion waits for
        // the event loop, so the finished handler clears dialog_ at once and the next openConfig
        // builds a new dialog.
        dialog_ = new DspConfigDialog(*session_, name_->text(), window());
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog_, &QDialog::finished, this, [this] { dialog_ = nullptr; });
        // LADSPA has no window of its own: the dialog opens at (5, 5) from the
        // options window.
        dialog_->move(window()->pos() + QPoint(5, 5));
    }
    dialog_->show();
    dialog_->raise();
}

DspConfigDialog* DspPluginsPage::configDialog() const {
    return dialog_.data();
}

// Keeps the row number, not the file. Without a current row, -1 is stored as 0, the row "none".
void DspPluginsPage::writeConfig(ConfigValues& values) const {
    values.setInteger(ConfigKey::OptionsDspSelection, std::max(0, list_->currentRow()));
}

} // namespace velmora::options
