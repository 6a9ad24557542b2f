#pragma once
// The options window's "Dsp Plugins" tab: the LADSPA libraries found in the
// program's Plugins folder and the system's LADSPA folders, the one running
// on the player's channels, its modules, and a Config dialog made from its
// control ports. The control values are kept in dsp.ini beside config.ini.

#include "options/dsp/DspSession.h"
#include "options/ui/OptionsPage.h"

#include <QPointer>

#include <filesystem>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmora::options {

class DspConfigDialog;

class DspPluginsPage : public OptionsPage {
    Q_OBJECT
public:
    explicit DspPluginsPage(const OptionsContext& context, QWidget* parent = nullptr);
    ~DspPluginsPage() override;

    void writeConfig(ConfigValues& values) const override;

    // Fills the list again from the plug-in folders ("none" first).
    void updateDspList();
    // Runs the selected entry (or none) on the player's channels.
    void startDsp();
    // Opens the running plug-in's Config dialog (nothing when none runs).
    void openConfig();

    QListWidget* dspList() const { return list_; }
    const std::vector<std::filesystem::path>& dspPaths() const { return paths_; }
    QLabel* countLabel() const { return count_; }
    QLineEdit* versionEdit() const { return version_; }
    QLineEdit* nameEdit() const { return name_; }
    QComboBox* modulesBox() const { return modules_; }
    QPushButton* configButton() const { return config_; }
    DspConfigDialog* configDialog() const; // the open Config dialog, or null
    DspSession& session() { return *session_; }

private:
    player::Player* player_;
    std::filesystem::path appDir_;
    std::unique_ptr<audio::ladspa::Host> ownHost_; // without a player (tests)
    std::unique_ptr<DspSession> session_;
    // The full paths beside the list's file names; entry 0 ("none") is empty.
    std::vector<std::filesystem::path> paths_;
    QLabel* count_;
    QListWidget* list_;
    QLineEdit* version_;
    QLineEdit* name_;
    QComboBox* modules_;
    QPushButton* config_;
    QPointer<DspConfigDialog> dialog_; // null once closed
};

} // namespace velmora::options
