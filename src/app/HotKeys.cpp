/*
 * Grabs global key combinations on X11 and turns each press into a call on the main window, the
 * playlist window or the magnifier callback. registerAll opens the connection, adds the keys of
 * the table and sets up a notifier. From then on readKeys takes the waiting presses and gives each
 * to pressed, which brings the window forward, runs the action and emits handled. Without a main
 * window a press does nothing except emit that signal.
 */
#include "app/HotKeys.h"

#include "app/MainWindow.h"
#include "options/ui/OptionsWindow.h"
#include "platform/GlobalHotKeys.h"
#include "playlist/ui/PlaylistWindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QSlider>
#include <QSocketNotifier>
#include <cstdio>

namespace velmora::app {

using platform::HotKeyAction;

HotKeys::HotKeys(AppInstances& instances, std::function<void()> openMagnifier, QObject* parent)
    : QObject(parent), instances_(instances), openMagnifier_(std::move(openMagnifier)) {}

HotKeys::~HotKeys() = default; // the grabs go with keys_

int HotKeys::registerAll() {
    const QString platformName = QGuiApplication::platformName();
    if (platformName.startsWith("wayland")) {
        std::fprintf(stderr, "Velmora: global hot keys need an X11 session; set shortcuts for "
                             "the player in the desktop's keyboard settings\n");
        return 0;
    }
    // Platforms other than Wayland and X11, such as Qt's offscreen one, get no keys and no
    // message.
    if (platformName != "xcb") return 0;
    keys_ = std::make_unique<platform::GlobalHotKeys>();
    if (!keys_->connected()) return 0;
    int ours = 0;
    for (const platform::HotKeyRow& row : platform::hotKeyTable()) {
        // A refused key does not stop the rest: with two of sixteen keys held elsewhere, the other
        // fourteen are still added and 14 is returned.
        if (keys_->add(platform::textToHotKey(row.registeredAs))) {
            ++ours;
        } else {
            std::fprintf(stderr, "Velmora: %s is held by another program\n", row.registeredAs);
        }
    }
    notifier_ = new QSocketNotifier(keys_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HotKeys::readKeys);
    // What arrived while the keys were grabbed waits in the connection.
    readKeys();
    return ours;
}

void HotKeys::readKeys() {
    if (!keys_) return;
    for (const platform::GlobalHotKeys::Press& press : keys_->pressed())
        pressed(press.code, press.time);
}

// The main window is raised before the action runs, so the raise does not come after a window that
// the action opens. handled is emitted last, also for an action of None.
void HotKeys::pressed(platform::HotKeyCode code, std::uint32_t time) {
    bringProgramToFront(time);
    const HotKeyAction action = platform::hotKeyAction(code);
    run(action);
    emit handled(action, time);
}

void HotKeys::bringProgramToFront(std::uint32_t time) {
    MainWindow* main = instances_.mainWindow;
    if (!main) return;
    if (main->isMinimized()) main->showNormal();
    main->raise();
    // Qt's own activation remains for a hidden window and for a press delivered through pressed()
    // before any keys were registered.
    if (keys_ && main->isVisible()) {
        // Asked of the window manager as a user's action with the key's
        // time (a focus-stealing guard refuses Qt's own request, which
        // carries an older time); without one, raised and focused directly.
        keys_->bringToFront(std::uint32_t(main->winId()), time);
    } else {
        main->activateWindow();
    }
}

void HotKeys::run(HotKeyAction action) {
    MainWindow* main = instances_.mainWindow;
    PlaylistWindow* playlist = instances_.playlist;
    // This also stops the playlist and magnifier actions, although they do not use the main
    // window.
    if (!main) return;
    switch (action) {
    case HotKeyAction::None:
        break;
    case HotKeyAction::Previous:
        main->playPrevious();
        break;
    case HotKeyAction::Play:
        main->btnPlayClick();
        break;
    case HotKeyAction::PauseResume:
        main->pauseResume();
        break;
    case HotKeyAction::Stop:
        main->stopPlayback();
        break;
    case HotKeyAction::Next:
        main->playNext();
        break;
    case HotKeyAction::OpenTray:
        main->btnOpenClick();
        break;
    case HotKeyAction::Record:
        main->btnRecClick();
        break;
    // One call serves both keys, since the action passed along tells the direction. When the value
    // does not change, setValue runs no handler.
    case HotKeyAction::VolumeUp:
    case HotKeyAction::VolumeDown:
        // The bar's change handler runs when the position changes.
        main->tbVolume->setValue(platform::volumeAfterHotKey(main->tbVolume->value(), action));
        break;
    case HotKeyAction::TogglePlaylist:
        main->btnPlClick();
        break;
    case HotKeyAction::ToggleEqualizer:
        main->btnEqClick();
        break;
    // The entry is found by its object name, so renaming it would leave this key without effect
    // and without an error.
    case HotKeyAction::TagEditor:
        // The playlist's "File IDTags" entry (it needs a focused row).
        if (playlist)
            if (auto* entry = playlist->findChild<QAction*>("FileIDTags1")) entry->trigger();
        break;
    case HotKeyAction::ToggleSearch:
        if (playlist) playlist->ToggleSearchEngine();
        break;
    case HotKeyAction::ToggleOptions:
        main->btnOptionsClick();
        break;
    case HotKeyAction::ToggleVisualizer:
        main->btnVisClick();
        break;
    case HotKeyAction::Magnifier:
        if (openMagnifier_) openMagnifier_();
        break;
    }
}

} // namespace velmora::app
