#pragma once
// System-wide hot keys on X11: passive key grabs on the root window of every
// screen, on a connection of their own (not the toolkit's). Each combination
// is grabbed with every mix of CapsLock, NumLock and ScrollLock, so it works
// whatever lock is on. A combination another client holds is refused (the
// X server answers the grab with BadAccess). A keyboard mapping change
// grabs everything again. The destructor releases every grab.
//
// Nothing here waits: the owner watches fd() and calls pressed() when it is
// readable (and once after adding keys), on one thread.

#include "platform/HotKeyText.h"

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace velmora::platform {

class GlobalHotKeys {
public:
    // display: an X display name; empty for $DISPLAY.
    explicit GlobalHotKeys(const std::string& display = {});
    ~GlobalHotKeys();
    GlobalHotKeys(const GlobalHotKeys&) = delete;
    GlobalHotKeys& operator=(const GlobalHotKeys&) = delete;

    // False when there is no X display (then add() refuses everything).
    bool connected() const { return connection_ != nullptr; }
    int fd() const;

    // Grabs the combination; false when the display has no such key or
    // another client holds it (then nothing of it stays grabbed).
    bool add(HotKeyCode code);
    // Releases every grab.
    void removeAll();
    const std::vector<HotKeyCode>& registered() const { return registeredCodes_; }

    struct Press {
        HotKeyCode code;
        std::uint32_t time; // the X server's time of the key event
    };
    // Reads what has arrived and returns the registered combinations pressed,
    // in order. Also grabs again after a keyboard mapping change.
    std::vector<Press> pressed();

    // Brings a top-level window of this display to the front with the
    // keyboard focus: with a window manager through its _NET_ACTIVE_WINDOW
    // request (as a user's action, with the key event's time), without one
    // by raising it and giving it the input focus.
    void bringToFront(std::uint32_t window, std::uint32_t time);
    bool windowManagerRunning();

private:
    struct Grab {
        HotKeyCode code;
        std::vector<std::uint8_t> keycodes;
        std::uint16_t modifiers;
    };
    void readLockMasks();
    bool grab(Grab& g);
    void ungrab(const Grab& g);
    std::vector<std::uint16_t> lockVariants() const;
    std::uint32_t atom(const char* name);

    xcb_connection_t* connection_ = nullptr;
    _XCBKeySymbols* symbols_ = nullptr;
    std::vector<std::uint32_t> roots_;
    std::uint16_t numLockMask_ = 0;
    std::uint16_t scrollLockMask_ = 0;
    std::vector<Grab> grabs_;
    std::vector<HotKeyCode> registeredCodes_;
};

} // namespace velmora::platform
