/*
 * Keeps the magnets of all windows in one vector and corrects the places proposed for them. A loop
 * runs from beginLoop through calls of propose to endLoop: propose collects the windows snapped to
 * in snappedTo, and formClusters turns those that really touch into clusters. Each magnet holds
 * its own copy of its cluster's member list, itself included, so joining and leaving must update
 * the lists of the other members too. The start place serves to find old neighbours, the previous
 * place to measure the next step.
 */
#include "snapping/MagnetRegistry.h"

#include <algorithm>

namespace velmora::snapping {
namespace {

bool contains(const std::vector<MagnetId>& list, MagnetId id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void addUnique(std::vector<MagnetId>& list, MagnetId id) {
    if (!contains(list, id)) list.push_back(id);
}

void erase(std::vector<MagnetId>& list, MagnetId id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

} // namespace

MagnetSettings programMagnetSettings(bool mainWindow) {
    MagnetSettings s;
    s.resizeXStep = 10;
    s.resizeYStep = 10;
    s.resizeMinWidth = 400;
    s.resizeMinHeight = 170;
    s.range = 20;
    s.snapOptions = SnapMagnet;
    s.immediateCluster = mainWindow;
    return s;
}

std::string MagnetRegistry::ownerMustBeWindowError() {
    return std::string(kClassName) + ".Owner must be a top-level window";
}

// A destroyed magnet no longer blocks its owner, since the test asks for alive ones. The -1 of a
// refusal must not be passed on as an id: at() would throw std::out_of_range.
MagnetId MagnetRegistry::create(const void* owner, bool mainWindow, MagnetSettings settings,
                                std::string* error) {
    for (const Magnet& m : magnets_) {
        if (m.alive && m.owner == owner) {
            if (error) *error = std::string(kClassName) + " can occur only once in a window";
            return -1;
        }
    }
    Magnet m;
    m.owner = owner;
    m.alive = true;
    m.mainWindow = mainWindow;
    m.settings = settings;
    if (mainWindow) m.settings.snapOptions &= ~unsigned(SnapInMainWindow);
    // The id is the index in magnets_, which is why destroy keeps the slot: erasing it would shift
    // the ids of later magnets.
    const MagnetId id = MagnetId(magnets_.size());
    m.cluster = {id};
    magnets_.push_back(std::move(m));
    return id;
}

// Switching off comes first, while the bounds and the cluster list are still there for
// leaveCluster to split the cluster with.
void MagnetRegistry::destroy(MagnetId id) {
    setActive(id, false);
    Magnet& m = at(id);
    m.alive = false;
    m.owner = nullptr;
}

const MagnetSettings& MagnetRegistry::settings(MagnetId id) const {
    return at(id).settings;
}

void MagnetRegistry::setClusterIndex(MagnetId id, int index) {
    Magnet& m = at(id);
    if (m.settings.clusterIndex == index) return;
    if (m.cluster.size() > 1) leaveCluster(id);
    m.settings.clusterIndex = index;
}

void MagnetRegistry::setEnableClustering(MagnetId id, bool enable) {
    Magnet& m = at(id);
    if (!enable && m.cluster.size() > 1) leaveCluster(id);
    m.settings.enableClustering = enable;
}

void MagnetRegistry::setSnapOptions(MagnetId id, unsigned options) {
    Magnet& m = at(id);
    if (m.mainWindow) options &= ~unsigned(SnapInMainWindow);
    m.settings.snapOptions = options;
}

// The early return keeps an id from entering active_ twice. Switching off and on again moves a
// window to the end of the list, where positionSnap starts.
void MagnetRegistry::setActive(MagnetId id, bool on) {
    Magnet& m = at(id);
    if (on == m.active) return;
    if (on) {
        m.active = true;
        active_.push_back(id);
        return;
    }
    // The cluster must be left before the state is cleared, or the other members would keep this
    // id in their lists.
    if (m.cluster.size() > 1) leaveCluster(id);
    m.active = false;
    m.moving = false;
    m.snappedTo.clear();
    erase(active_, id);
}

bool MagnetRegistry::active(MagnetId id) const {
    return at(id).active;
}

void MagnetRegistry::setBounds(MagnetId id, Rect bounds) {
    Magnet& m = at(id);
    // During a loop propose owns these rectangles. A place reported from outside would overwrite
    // previous, from which the next step is measured.
    if (m.moving) return;
    m.bounds = m.start = m.previous = bounds;
}

Rect MagnetRegistry::bounds(MagnetId id) const {
    return at(id).bounds;
}

const std::vector<MagnetId>& MagnetRegistry::cluster(MagnetId id) const {
    return at(id).cluster;
}

bool MagnetRegistry::moving(MagnetId id) const {
    return at(id).moving;
}

void MagnetRegistry::beginLoop(MagnetId id) {
    Magnet& m = at(id);
    m.start = m.previous = m.bounds;
    m.moving = true;
}

// Clusters are formed from what the last propose left in snappedTo, and before start is reset.
// Without a running loop nothing happens.
void MagnetRegistry::endLoop(MagnetId id) {
    Magnet& m = at(id);
    if (!m.moving) return;
    formClusters(id);
    m.start = m.previous = m.bounds;
    m.moving = false;
}

MagnetId MagnetRegistry::mainWindow() const {
    for (std::size_t i = 0; i < magnets_.size(); ++i)
        if (magnets_[i].alive && magnets_[i].mainWindow) return MagnetId(i);
    return -1;
}

const Rect* MagnetRegistry::workAreaOf(const Rect& window) const {
    const Rect* best = nullptr;
    // Starting at -1 lets a window that lies off every work area, sharing 0 pixels, still get the
    // first one. The result is null only when there are no work areas; on a tie the earlier one
    // stays.
    std::int64_t bestShared = -1;
    for (const Rect& area : workAreas_) {
        const std::int64_t shared = snapping::area(intersection(area, window));
        if (shared > bestShared) {
            best = &area;
            bestShared = shared;
        }
    }
    return best;
}

// Corrects p in place and adds the windows it snapped to to snappedTo, which the caller has to
// clear beforehand. The stages run in order on the same point, so a later one can override an
// earlier one.
void MagnetRegistry::positionSnap(MagnetId id, Point& p, int w, int h) {
    Magnet& m = at(id);
    const unsigned options = m.settings.snapOptions;
    if (options == 0) return;
    // Taken before any snapping changes p: this is the raw shift that the cluster members are
    // tried at.
    const int dx = p.x - m.bounds.left;
    const int dy = p.y - m.bounds.top;
    if (options & SnapMagnet) {
        // The last activated first.
        const std::vector<MagnetId> others = active_;
        // Later entries test the point as already corrected, so a window activated earlier can
        // still move it. The cluster list contains the window itself, so one test skips both
        // itself and its fellow members.
        for (auto it = others.rbegin(); it != others.rend(); ++it) {
            const Magnet& other = at(*it);
            if (contains(m.cluster, *it) || other.settings.groupIndex != m.settings.groupIndex)
                continue;
            if (snapCorner(p, w, h, other.bounds, m.settings.range, SnapMode::Magnet))
                addUnique(m.snappedTo, *it);
        }
    }
    // A moving cluster snaps as a whole: each member snaps at the place it
    // is moved to, and the moving window follows its correction.
    if (m.cluster.size() > 1 && m.moving && m.settings.clusterSnapping) {
        const std::vector<MagnetId> members = m.cluster;
        // A member that is not in a loop of its own has moving false, so the recursive call does
        // not walk the cluster again. If a member expected at 492 snaps to 500, the moving
        // window's p.x grows by 8.
        for (MagnetId member : members) {
            if (member == id) continue;
            Magnet& mm = at(member);
            const Point expected{mm.bounds.left + dx, mm.bounds.top + dy};
            Point q = expected;
            mm.snappedTo.clear();
            positionSnap(member, q, mm.bounds.width(), mm.bounds.height());
            for (MagnetId s : mm.snappedTo)
                addUnique(m.snappedTo, s);
            mm.snappedTo.clear();
            p.x += q.x - expected.x;
            p.y += q.y - expected.y;
        }
    }
    if ((options & SnapInMainWindow) && m.moving) {
        const MagnetId main = mainWindow();
        // Borderless windows: the client area is the whole window.
        if (main >= 0 && main != id)
            snapCorner(p, w, h, at(main).bounds, m.settings.range, SnapMode::Frame);
    }
    // With a single work area the window is held inside it. With several, its edges merely jump to
    // nearby borders, so it can still be dragged across to another monitor.
    if (options & SnapInScreen) {
        if (const Rect* area = workAreaOf(Rect::fromSize(p.x, p.y, w, h)))
            snapCorner(p, w, h, *area, m.settings.range,
                       workAreas_.size() == 1 ? SnapMode::Screen : SnapMode::Frame);
    }
}

// Snaps the rectangle as if it were moved, then gives the correction to the dragged edge. With
// left fixed at 100, right dragged to 490 and a neighbour starting at 500, the corner snaps to 110
// and right becomes 490 + 110 - 100 = 500.
Rect MagnetRegistry::resizeSnap(MagnetId id, const Rect& proposed) {
    Magnet& m = at(id);
    Point corner = proposed.topLeft();
    positionSnap(id, corner, proposed.width(), proposed.height());
    Rect out = proposed;
    // The edge being dragged moves by the corner's snap; a dragged left or
    // top edge takes the snapped corner and the opposite edge stays.
    if (proposed.left == m.previous.left) {
        if (proposed.right != m.previous.right)
            out.right = proposed.right + corner.x - proposed.left;
    } else {
        out.left = corner.x;
    }
    if (proposed.top == m.previous.top) {
        if (proposed.bottom != m.previous.bottom)
            out.bottom = proposed.bottom + corner.y - proposed.top;
    } else {
        out.top = corner.y;
    }
    if (m.moving && m.cluster.size() > 1) leaveCluster(id);
    return out;
}

Rect MagnetRegistry::propose(MagnetId id, Rect proposed, bool ctrlHeld) {
    Magnet& m = at(id);
    m.snappedTo.clear();
    // Ctrl inverts the setting: with autoSnap on, holding it switches snapping off, and with
    // autoSnap off it switches snapping on.
    const bool snapping = m.settings.autoSnap != ctrlHeld;
    if (!(snapping && m.moving)) {
        // Moving without snapping also takes the main window out of its cluster, so the others
        // stay where they are.
        if (m.moving && m.cluster.size() > 1) leaveCluster(id);
        m.bounds = proposed;
        if (m.moving) m.previous = proposed;
        return proposed;
    }
    // Any other window leaves its cluster as soon as it is moved with snapping and can join again
    // when clusters are formed. The main window keeps its cluster and drags it along.
    if (!m.mainWindow) leaveCluster(id);
    Rect result;
    if (proposed.width() == m.bounds.width() && proposed.height() == m.bounds.height()) {
        Point corner = proposed.topLeft();
        positionSnap(id, corner, proposed.width(), proposed.height());
        // Measured from the last accepted place to the snapped corner, so the members make the
        // same step as the window, correction included: from 100 to 112 they move by 12.
        const int dx = corner.x - m.previous.left;
        const int dy = corner.y - m.previous.top;
        const std::vector<MagnetId> members = m.cluster;
        for (MagnetId member : members)
            if (member != id) moveMember(member, dx, dy);
        result = proposed.movedTo(corner);
        m.previous = result;
    } else {
        const Rect snapped = resizeSnap(id, proposed);
        // previous keeps the size before rounding, because resizeSnap compares the next proposal's
        // edges with it; bounds gets the size rounded to steps.
        m.previous = snapped;
        result = Rect::fromSize(
            snapped.left, snapped.top,
            stepSize(snapped.width(), m.settings.resizeXStep, m.settings.resizeMinWidth),
            stepSize(snapped.height(), m.settings.resizeYStep, m.settings.resizeMinHeight));
    }
    // Must be stored before formClusters, which tests for touching with the bounds.
    m.bounds = result;
    if (m.settings.immediateCluster) formClusters(id);
    return result;
}

void MagnetRegistry::moveMember(MagnetId id, int dx, int dy) {
    Magnet& m = at(id);
    m.bounds = m.bounds.translated(dx, dy);
    // Moved along, not by a loop of its own: where it starts from next is here.
    m.start = m.previous = m.bounds;
    // The handler must not create magnets: growing magnets_ could move its elements while propose
    // still holds a reference to one.
    if (onMemberMoved) onMemberMoved(id, m.bounds);
}

// Takes the window out of the other members' lists, then splits what remains. If A and B each
// touched only this window, both are rebuilt and end up alone. The start place is used because
// bounds may already have moved away.
void MagnetRegistry::leaveCluster(MagnetId id) {
    Magnet& m = at(id);
    const std::vector<MagnetId> former = m.cluster;
    for (MagnetId other : former)
        if (other != id) erase(at(other).cluster, id);
    // Those it touched where the move began may now be apart: each of them
    // rebuilds its cluster from what still touches.
    std::vector<MagnetId> touching;
    for (MagnetId other : former)
        if (other != id && touch(m.start, at(other).bounds)) touching.push_back(other);
    // Each pass rebuilds one connected part and strikes its members from the list, so a part is
    // not rebuilt twice and the loop ends.
    while (!touching.empty()) {
        const MagnetId first = touching.front();
        rebuildCluster(first);
        erase(touching, first);
        for (MagnetId member : at(first).cluster)
            erase(touching, member);
    }
    m.cluster = {id};
}

// Walks from neighbour to neighbour, but only along existing cluster lists, so a window outside
// the cluster is not drawn in. The test against set stops it from going in circles.
void MagnetRegistry::fill(MagnetId from, std::vector<MagnetId>& set) const {
    set.push_back(from);
    for (MagnetId k : at(from).cluster)
        if (!contains(set, k) && touch(at(from).bounds, at(k).bounds)) fill(k, set);
}

void MagnetRegistry::rebuildCluster(MagnetId from) {
    std::vector<MagnetId> set;
    fill(from, set);
    // A copy is needed, since the loops below change this very list. Members outside the set lose
    // those in it, then the set's members all get the same new list.
    const std::vector<MagnetId> former = at(from).cluster;
    for (MagnetId k : former)
        for (MagnetId s : set)
            erase(at(k).cluster, s);
    for (MagnetId s : set)
        at(s).cluster = set;
}

// Snapping alone is not enough to join: the target must have the same cluster index, allow
// clustering with it, and touch a member of this cluster. Its whole cluster then comes along,
// except windows with clustering disabled.
void MagnetRegistry::formClusters(MagnetId id) {
    Magnet& m = at(id);
    if (!m.snappedTo.empty() && m.settings.enableClustering) {
        const std::vector<MagnetId> snapped = m.snappedTo;
        for (MagnetId s : snapped) {
            const Magnet& sm = at(s);
            if (sm.settings.clusterIndex != m.settings.clusterIndex || !sm.settings.clusterSnapping)
                continue;
            // Copied anew for every target, so a window can also join through a member that the
            // target before it brought in.
            const std::vector<MagnetId> members = m.cluster;
            for (MagnetId k : members) {
                if (!touch(at(k).bounds, sm.bounds)) continue;
                for (MagnetId x : sm.cluster)
                    if (at(x).settings.enableClustering) addUnique(m.cluster, x);
                break;
            }
        }
        // So far only this window's list has grown; the merged list is now spread to the other
        // members.
        const std::vector<MagnetId> joined = m.cluster;
        for (MagnetId k : joined) {
            if (k == id) continue;
            for (MagnetId x : joined)
                if (at(x).settings.enableClustering) addUnique(at(k).cluster, x);
        }
    }
    m.snappedTo.clear();
}

// Enters the touching windows as if they had been snapped to, so formClusters applies the same
// conditions as after a drag.
void MagnetRegistry::joinTouching(MagnetId id) {
    Magnet& m = at(id);
    if (!m.active) return;
    m.snappedTo.clear();
    for (MagnetId other : active_)
        if (other != id && touch(m.bounds, at(other).bounds)) m.snappedTo.push_back(other);
    formClusters(id);
}

} // namespace velmora::snapping
