#pragma once
// Magnetic windows on the desktop: the windows attached to one group snap to
// each other while dragged or resized and move as clusters (the snapping
// core, src/snapping, decides; this moves the windows).
//
// A press on a window's drag handle (its title panel) or size grip starts a
// move loop of our own: the mouse is grabbed, every pointer step is turned
// into a proposed place, corrected by the core and applied to the window and
// to the members of its cluster in the same event, and the release ends the
// loop. (A window manager's own move loop reports places only after it has
// applied them, too late to correct.) Holding Ctrl moves one window alone.
// A window is magnetic exactly while it is shown: every way of hiding it
// (a button, a hot key, its own "Hide") takes it out of its cluster at once.
//
// Where the platform does not let a program place its windows (Wayland),
// attaching changes nothing and the title panels keep the system's move.

#include "snapping/MagnetRegistry.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <list>

class QWidget;

namespace velmora::ui {

class MagnetGroup : public QObject {
    Q_OBJECT
public:
    explicit MagnetGroup(QObject* parent = nullptr);
    ~MagnetGroup() override;

    // True where windows can be placed by the program (X11, offscreen).
    static bool placingWorks();

    // Makes the window magnetic. A press on dragHandle drags it, one on grip
    // (may be null) resizes it from its bottom-right corner. Refused (false,
    // *error) for a widget that is not a top-level window and for a window
    // attached before.
    bool attach(QWidget* window, bool mainWindow, QWidget* dragHandle, QWidget* grip,
                QString* error = nullptr);

    snapping::MagnetRegistry& registry() { return registry_; }
    // The magnet of an attached window (-1 for another).
    snapping::MagnetId magnetOf(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QWidget* window;
        snapping::MagnetId id;
        QWidget* handle;
        QWidget* grip;
    };
    enum class Loop { None, Move, Resize };

    Entry* entryOfWindow(const QObject* window);
    Entry* entryOfHandle(const QObject* widget, bool* isGrip);
    void syncBounds();
    void windowShown(Entry& entry);
    void windowHidden(Entry& entry);
    bool beginLoop(Entry& entry, Loop kind, QPoint global);
    void step(QPoint global, Qt::KeyboardModifiers modifiers);
    void endLoop();
    void forget(QObject* window);

    snapping::MagnetRegistry registry_;
    std::list<Entry> entries_; // stable places: the loop points at one
    Entry* looping_ = nullptr;
    Loop loop_ = Loop::None;
    QWidget* grabber_ = nullptr;
    QPoint offset_; // pointer to window corner (move) or to bottom-right corner (resize)
};

} // namespace velmora::ui
