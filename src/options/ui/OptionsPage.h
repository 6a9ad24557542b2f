#pragma once
// One tab of the options window. Each page reads its settings from config.ini
// when it is created (through the OptionsContext) and hands them back at exit
// in writeConfig; the window calls pageShown/pageHidden as its tab becomes
// the current one or stops being it, so a page runs its timers only while it
// can be seen.

#include "common/ConfigTable.h"

#include <QWidget>
#include <filesystem>

namespace velmora::player {
class Player;
}
namespace velmora::vis {
struct BuiltInVisuals;
}

namespace velmora::options {

// What every page may use while it is created. The references outlive the
// options window (ProgramWindows owns them).
struct OptionsContext {
    const ConfigReader& config;
    player::Player* player = nullptr;       // null in tests that need no playback
    vis::BuiltInVisuals* visuals = nullptr; // the main window's built-in renderers
    std::filesystem::path appDir;           // the program's folder (Plugins/, Skins/ ...)
};

class OptionsPage : public QWidget {
    Q_OBJECT
public:
    OptionsPage(const QString& objectName, QWidget* parent = nullptr);

    virtual void writeConfig(ConfigValues&) const {}
    virtual void pageShown() {}
    virtual void pageHidden() {}
};

} // namespace velmora::options
