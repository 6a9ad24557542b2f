#pragma once
// The program's sixteen Ctrl+Alt hot keys: registered in table order when
// the windows exist, released with this object. Each press brings the
// program to the front and runs the same code as its button or menu entry.
// On X11 the keys are grabbed on a connection of their own, watched by a
// socket notifier on the UI thread (nothing polls); elsewhere there are none.

#include "app/AppInstances.h"
#include "platform/HotKeyText.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace velmora::platform {
class GlobalHotKeys;
}

namespace velmora::app {

class HotKeys : public QObject {
    Q_OBJECT
public:
    // openMagnifier: the Ctrl+Alt+M action.
    HotKeys(AppInstances& instances, std::function<void()> openMagnifier,
            QObject* parent = nullptr);
    ~HotKeys() override;

    // Grabs the keys where the platform has global keys (X11). A key that
    // another program holds is left out with one line on standard error.
    // Returns how many keys are ours.
    int registerAll();
    // The pressed handler: the program to the front, then the row's action.
    // time: the key event's time (0 when unknown).
    void pressed(platform::HotKeyCode code, std::uint32_t time = 0);

signals:
    // After each handled press, with the key event's time (benchmarks and
    // tests wait for it).
    void handled(velmora::platform::HotKeyAction action, std::uint32_t time);

private:
    void readKeys();
    void bringProgramToFront(std::uint32_t time);
    void run(platform::HotKeyAction action);

    AppInstances& instances_;
    std::function<void()> openMagnifier_;
    std::unique_ptr<platform::GlobalHotKeys> keys_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace velmora::app
