/*
 * Turns mouse presses, moves and releases on the handles and grips into window moves and resizes,
 * with the registry deciding each final place. attach() registers a window and puts this object's
 * event filter on it and its handle; eventFilter() then leads a press through beginLoop(), step()
 * and endLoop(). One loop runs at a time, and looping_, loop_ and grabber_ are set and cleared
 * together for it. Outside a loop the windows' places are copied into the registry; inside one the
 * registry's places are written to the windows.
 */
#include "ui/MagnetGroup.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

namespace velmora::ui {
namespace {

snapping::Rect rectOf(const QRect& r) {
    // Built from the size because QRect::right() is the last pixel inside: x 10 and width 100 give
    // 109, while the right edge used in step() is one past it, 110.
    return snapping::Rect::fromSize(r.x(), r.y(), r.width(), r.height());
}

QRect qrectOf(const snapping::Rect& r) {
    return {r.left, r.top, r.width(), r.height()};
}

} // namespace

MagnetGroup::MagnetGroup(QObject* parent) : QObject(parent) {
    // Other members of a cluster are moved from here while a loop runs. Only the position is
    // applied; the size stays.
    registry_.onMemberMoved = [this](snapping::MagnetId id, const snapping::Rect& place) {
        for (Entry& e : entries_)
            if (e.id == id) e.window->move(place.left, place.top);
    };
}

MagnetGroup::~MagnetGroup() {
    // Destroyed in the middle of a loop, the group would otherwise leave the mouse grabbed by a
    // handle whose events nobody turns into steps.
    if (grabber_) grabber_->releaseMouse();
    for (Entry& e : entries_) {
        e.window->removeEventFilter(this);
        e.handle->removeEventFilter(this);
        if (e.grip) e.grip->removeEventFilter(this);
        disconnect(e.window, nullptr, this, nullptr);
    }
}

bool MagnetGroup::placingWorks() {
    return !QGuiApplication::platformName().startsWith("wayland");
}

bool MagnetGroup::attach(QWidget* window, bool mainWindow, QWidget* dragHandle, QWidget* grip,
                         QString* error) {
    if (!window || !window->isWindow()) {
        if (error)
            *error = QString::fromStdString(snapping::MagnetRegistry::ownerMustBeWindowError());
        return false;
    }
    std::string why;
    const snapping::MagnetId id =
        registry_.create(window, mainWindow, snapping::programMagnetSettings(mainWindow), &why);
    if (id < 0) {
        if (error) *error = QString::fromStdString(why);
        return false;
    }
    // The registry keeps the magnet, but without an entry no events are filtered and magnetOf()
    // gives -1 for this window.
    if (!placingWorks()) return true; // the system moves the windows there
    entries_.push_back({window, id, dragHandle, grip});
    window->installEventFilter(this);
    // The handle must not be null; only the grip is optional.
    dragHandle->installEventFilter(this);
    if (grip) grip->installEventFilter(this);
    connect(window, &QObject::destroyed, this, &MagnetGroup::forget);
    registry_.setBounds(id, rectOf(window->frameGeometry()));
    // A window already on screen sends no Show event for this, so it becomes active here.
    if (window->isVisible()) windowShown(entries_.back());
    return true;
}

snapping::MagnetId MagnetGroup::magnetOf(const QWidget* window) const {
    for (const Entry& e : entries_)
        if (e.window == window) return e.id;
    return -1;
}

// Runs from the destroyed signal, when the QWidget part is already gone: the pointer is only
// compared. The loop fields are cleared by hand because endLoop() would call releaseMouse() on
// grabber_.
void MagnetGroup::forget(QObject* window) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->window != window) continue;
        if (looping_ == &*it) {
            looping_ = nullptr;
            loop_ = Loop::None;
            grabber_ = nullptr;
        }
        registry_.destroy(it->id);
        entries_.erase(it);
        return;
    }
}

MagnetGroup::Entry* MagnetGroup::entryOfWindow(const QObject* window) {
    for (Entry& e : entries_)
        if (e.window == window) return &e;
    return nullptr;
}

// Writes *isGrip only when it finds an entry, so the caller sets it beforehand.
MagnetGroup::Entry* MagnetGroup::entryOfHandle(const QObject* widget, bool* isGrip) {
    for (Entry& e : entries_) {
        if (e.handle == widget || (e.grip && e.grip == widget)) {
            *isGrip = e.grip == widget;
            return &e;
        }
    }
    return nullptr;
}

// The places of the windows as the system has them now (outside a loop the
// core follows the windows, not the other way round), and the work areas.
void MagnetGroup::syncBounds() {
    for (Entry& e : entries_)
        registry_.setBounds(e.id, rectOf(e.window->frameGeometry()));
    std::vector<snapping::Rect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(rectOf(screen->availableGeometry()));
    registry_.setWorkAreas(std::move(areas));
}

void MagnetGroup::windowShown(Entry& entry) {
    // The places must be current before the window joins, as touching is judged by the bounds the
    // registry holds.
    syncBounds();
    registry_.setActive(entry.id, true);
    // Shown where it touches another window (as docked at its last hide, or
    // at a first start): it is docked.
    registry_.joinTouching(entry.id);
}

void MagnetGroup::windowHidden(Entry& entry) {
    // A window can be hidden while it is dragged, by a hot key for instance: the loop ends first,
    // so the mouse is freed and no later step moves it.
    if (looping_ == &entry) endLoop();
    syncBounds();
    registry_.setActive(entry.id, false);
}

// Returns true also when a loop is already running: the press is consumed and the running loop
// goes on unchanged.
bool MagnetGroup::beginLoop(Entry& entry, Loop kind, QPoint global) {
    if (looping_) return true;
    syncBounds();
    looping_ = &entry;
    loop_ = kind;
    const QRect place = entry.window->frameGeometry();
    // The offset keeps the grabbed point under the pointer. A frame at x 200 pressed at 230 gives
    // -30, so a pointer at 260 proposes left 230.
    offset_ = kind == Loop::Move ? place.topLeft() - global
                                 : QPoint(place.right() + 1, place.bottom() + 1) - global;
    grabber_ = kind == Loop::Move ? entry.handle : entry.grip;
    // With the grab, moves keep coming to this widget after the pointer has left it; eventFilter()
    // accepts loop moves from it alone.
    grabber_->grabMouse();
    registry_.beginLoop(entry.id);
    return true;
}

void MagnetGroup::step(QPoint global, Qt::KeyboardModifiers modifiers) {
    if (!looping_) return;
    // Starts from the registry's place, not the window's, which may lag behind during a loop. A
    // resize then changes only right and bottom, so the top-left corner stays.
    const snapping::Rect now = registry_.bounds(looping_->id);
    snapping::Rect proposed = now;
    if (loop_ == Loop::Move) {
        const QPoint corner = global + offset_;
        proposed = now.movedTo({corner.x(), corner.y()});
    } else {
        const QPoint corner = global + offset_;
        proposed.right = corner.x();
        proposed.bottom = corner.y();
    }
    if (proposed == now) return;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const snapping::Rect place = registry_.propose(looping_->id, proposed, ctrl);
    if (loop_ == Loop::Move) {
        looping_->window->move(place.left, place.top);
    } else {
        looping_->window->setGeometry(qrectOf(place));
    }
}

void MagnetGroup::endLoop() {
    if (!looping_) return;
    registry_.endLoop(looping_->id);
    if (grabber_) grabber_->releaseMouse();
    grabber_ = nullptr;
    looping_ = nullptr;
    loop_ = Loop::None;
}

bool MagnetGroup::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        if (Entry* e = entryOfWindow(watched)) windowShown(*e);
        break;
    case QEvent::Hide:
        // A minimised window stays where it was; only a hidden one leaves.
        if (Entry* e = entryOfWindow(watched); e && !event->spontaneous()) windowHidden(*e);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // During a loop the core's places are the true ones: a window
        // manager may still report places of earlier steps.
        if (Entry* e = entryOfWindow(watched); e && !looping_)
            registry_.setBounds(e->id, rectOf(e->window->frameGeometry()));
        break;
    // A consumed press does not reach the widget itself. A TitlePanel used as handle would
    // otherwise start a system move as well, and the corner grip of a ToolWindow a system resize.
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        bool isGrip = false;
        Entry* e = entryOfHandle(watched, &isGrip);
        if (!e || mouse->button() != Qt::LeftButton) break;
        return beginLoop(*e, isGrip ? Loop::Resize : Loop::Move, mouse->globalPosition().toPoint());
    }
    case QEvent::MouseMove:
        if (looping_ && watched == grabber_) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            step(mouse->globalPosition().toPoint(), mouse->modifiers());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (looping_ && watched == grabber_ &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The pointer may have travelled since the last move event, so the release point is
            // applied before the loop ends.
            step(mouse->globalPosition().toPoint(), mouse->modifiers());
            endLoop();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora::ui
