#pragma once
// What makes the player a citizen of the Linux desktop while it runs: it
// takes the files of a second start (HandOver.h), answers the desktop's media
// controls (MPRIS2) and gives the main window its keys and right-click menu.

#include "app/HandOver.h"
#include "player/mpris/Mpris.h"

#include <QObject>
#include <QStringList>
#include <filesystem>
#include <memory>

class QMenu;

namespace velmora::app {

class ProgramWindows;

class DesktopServices : public QObject {
    Q_OBJECT
public:
    // lockFolder: where the instance lock lives (the hand-over socket goes
    // beside it). Problems (no session bus, a socket that cannot be made)
    // are told on standard error; the player runs on without that service.
    DesktopServices(ProgramWindows& windows, const std::filesystem::path& lockFolder);
    ~DesktopServices() override;

    // Adds the paths as the command line would and plays the first of them,
    // then brings the main window to the front.
    void openFiles(const QStringList& paths);
    void raiseMainWindow();

    QMenu* contextMenu() { return menu_; }

protected:
    // A slider or list the user clicked or tabbed to keeps its own arrow
    // keys (the sample-rate bar steps by 100 with them); otherwise the
    // arrows seek and set the volume.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installKeys();
    void buildContextMenu();

    ProgramWindows& windows_;
    HandOverServer handOver_;
    std::unique_ptr<player::MprisService> mpris_;
    QMenu* menu_ = nullptr;
    QObject* chosenControl_ = nullptr; // focused by the user's click or Tab
};

} // namespace velmora::app
