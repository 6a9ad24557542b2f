#pragma once
// Magnetic windows: each window that takes part holds a magnet in one
// registry. While a window is dragged or resized in a move loop of its own,
// each proposed place is corrected so that its edges jump to the edges of the
// other active windows nearby; windows that end up edge to edge form a
// cluster, which the main window drags along as one block. No toolkit: the
// caller reports each window's place and applies what comes back (the places
// of cluster members moved along arrive through onMemberMoved, in the same
// call as the moving window's own place).

#include "snapping/MagnetGeometry.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::snapping {

using MagnetId = int;

enum SnapOption : unsigned {
    SnapInScreen = 1,     // held in the work area of its monitor
    SnapMagnet = 2,       // to the other active windows
    SnapInMainWindow = 4, // to the main window's edges (never for the main window)
};

struct MagnetSettings {
    bool autoSnap = true; // snapping without a key; Ctrl inverts it
    int groupIndex = 0;   // only windows of the same group attract each other
    int clusterIndex = 0; // only windows of the same cluster index join a cluster
    int resizeXStep = 1;
    int resizeYStep = 1;
    int resizeMinWidth = 1;
    int resizeMinHeight = 1;
    int range = 15; // snapping distance in pixels
    unsigned snapOptions = SnapInScreen | SnapMagnet;
    bool enableClustering = true;  // the window may join clusters
    bool clusterSnapping = true;   // others may cluster with it; its cluster snaps as a whole
    bool immediateCluster = false; // clusters form at every step of a move, not at its end
};

// What the windows of this program use: steps of 10 pixels, at least
// 400 x 170, a range of 20, snapping to the other windows only; the main
// window forms its clusters while it moves.
MagnetSettings programMagnetSettings(bool mainWindow);

class MagnetRegistry {
public:
    static constexpr const char* kClassName = "Magnet";

    // A magnet for the owner (the caller's handle of its window). A second
    // one for the same owner is refused: -1 and *error says so.
    MagnetId create(const void* owner, bool mainWindow, MagnetSettings settings,
                    std::string* error = nullptr);
    // Switches the magnet off and forgets it.
    void destroy(MagnetId id);
    // The text of the refusal of a magnet whose owner is not a window.
    static std::string ownerMustBeWindowError();

    const MagnetSettings& settings(MagnetId id) const;
    void setClusterIndex(MagnetId id, int index);
    void setEnableClustering(MagnetId id, bool enable);
    void setSnapOptions(MagnetId id, unsigned options);

    // On: appended to the active list (what every window snaps against).
    // Off: leaves its cluster first, then drops out of the list.
    void setActive(MagnetId id, bool active);
    bool active(MagnetId id) const;
    const std::vector<MagnetId>& activeList() const { return active_; }

    // The window's place as the system has it (ignored during its own loop).
    void setBounds(MagnetId id, Rect bounds);
    Rect bounds(MagnetId id) const;
    // The work areas of the monitors (for SnapInScreen).
    void setWorkAreas(std::vector<Rect> areas) { workAreas_ = std::move(areas); }

    // A move or size loop of the window begins and ends; clusters form at its end.
    void beginLoop(MagnetId id);
    void endLoop(MagnetId id);
    bool moving(MagnetId id) const;

    // A proposed place during the loop; returns the place the window takes.
    // A proposal with the current size is a move (the cluster moves along),
    // any other a resize (the window leaves its cluster).
    Rect propose(MagnetId id, Rect proposed, bool ctrlHeld);

    // The members of the window's cluster (itself included, always first
    // when alone).
    const std::vector<MagnetId>& cluster(MagnetId id) const;
    // Joins the clusters of the active windows it touches now (a window
    // shown in a docked place is docked).
    void joinTouching(MagnetId id);

    // A member of the moving window's cluster was moved along to this place.
    std::function<void(MagnetId, const Rect&)> onMemberMoved;

private:
    struct Magnet {
        const void* owner = nullptr;
        bool alive = false;
        bool mainWindow = false;
        MagnetSettings settings;
        bool active = false;
        bool moving = false;
        Rect bounds, start, previous;
        std::vector<MagnetId> cluster;
        std::vector<MagnetId> snappedTo;
    };

    Magnet& at(MagnetId id) { return magnets_.at(std::size_t(id)); }
    const Magnet& at(MagnetId id) const { return magnets_.at(std::size_t(id)); }
    void positionSnap(MagnetId id, Point& p, int w, int h);
    Rect resizeSnap(MagnetId id, const Rect& proposed);
    void leaveCluster(MagnetId id);
    void rebuildCluster(MagnetId from);
    void fill(MagnetId from, std::vector<MagnetId>& set) const;
    void formClusters(MagnetId id);
    void moveMember(MagnetId id, int dx, int dy);
    const Rect* workAreaOf(const Rect& window) const;
    MagnetId mainWindow() const;

    std::vector<Magnet> magnets_;
    std::vector<MagnetId> active_;
    std::vector<Rect> workAreas_;
};

} // namespace velmora::snapping
