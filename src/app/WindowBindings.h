#pragma once
// What joins the program's windows once they all exist: their places at a
// first start, the magnetic snapping of the main window, the playlist, the
// equalizer and the visualizer, the screen magnifier and the global hot keys.
// Made right after the windows, destroyed before them.

#include "app/AppInstances.h"
#include "common/ConfigTable.h"

#include <memory>

namespace velmora::ui {
class MagnetGroup;
class Magnifier;
} // namespace velmora::ui

namespace velmora::app {

class HotKeys;

class WindowBindings {
public:
    // config: config.ini as the windows read it (which places were stored).
    WindowBindings(AppInstances& instances, const ConfigReader& config);
    ~WindowBindings();
    WindowBindings(const WindowBindings&) = delete;
    WindowBindings& operator=(const WindowBindings&) = delete;

    ui::MagnetGroup& magnets() { return *magnets_; }
    HotKeys& hotKeys() { return *hotKeys_; }
    // Opens the screen magnifier, or brings it to the front when it is open.
    void openMagnifier();
    // The magnifier once it has been opened (null before).
    ui::Magnifier* magnifier() const { return magnifier_.get(); }

private:
    void placeFirstStart(const ConfigReader& config);
    void attachMagnets();

    AppInstances& instances_;
    std::unique_ptr<ui::Magnifier> magnifier_;
    std::unique_ptr<ui::MagnetGroup> magnets_;
    std::unique_ptr<HotKeys> hotKeys_;
};

} // namespace velmora::app
