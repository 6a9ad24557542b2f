/*
 * Turns hot key codes into passive key grabs and turns the key events that come back into those
 * codes. add() finds the key codes of a combination, grabs them on each root window and keeps the
 * Grab; pressed() drains the event queue and matches key presses against the kept grabs. Both
 * sides rest on the same lock masks, read from the server's modifier map: grabbing adds the locks
 * in, matching takes them out. grabs_ and registeredCodes_ change together and stay in the same
 * order. Without a connection the public methods return early.
 */
#include "platform/GlobalHotKeys.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace velmora::platform {
namespace {

// NumLock and ScrollLock have no fixed modifier bit in X, so readLockMasks() looks them up by
// keysym. CapsLock needs no lookup: X gives it the Lock bit.
constexpr std::uint32_t kNumLockKeysym = 0xff7f;
constexpr std::uint32_t kScrollLockKeysym = 0xff14;

// Alt and Win are taken to be Mod1 and Mod4 by convention, not looked up as the locks are. 0xC041
// (Ctrl+Alt+A) gives 0x04 | 0x08 = 0x0C.
std::uint16_t xModifiers(HotKeyCode code) {
    std::uint16_t m = 0;
    if (code & kHotKeyShift) m |= XCB_MOD_MASK_SHIFT;
    if (code & kHotKeyCtrl) m |= XCB_MOD_MASK_CONTROL;
    if (code & kHotKeyAlt) m |= XCB_MOD_MASK_1;
    if (code & kHotKeyWin) m |= XCB_MOD_MASK_4;
    return m;
}

} // namespace

GlobalHotKeys::GlobalHotKeys(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    // A failed xcb_connect still returns an object that must be disconnected to free it.
    // connection_ then stays null, which the public methods test.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    connection_ = c;
    symbols_ = xcb_key_symbols_alloc(c);
    // A grab holds for one root window only, so the root of each screen is kept.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        roots_.push_back(it.data->root);
    // Looks keys up through symbols_, so it has to follow the allocation above.
    readLockMasks();
}

GlobalHotKeys::~GlobalHotKeys() {
    if (!connection_) return;
    // The grabs are released while the symbols and the connection still exist; the symbol table
    // goes before the connection it was made from.
    removeAll();
    xcb_key_symbols_free(symbols_);
    xcb_disconnect(connection_);
}

int GlobalHotKeys::fd() const {
    return connection_ ? xcb_get_file_descriptor(connection_) : -1;
}

// Which modifier bits NumLock and ScrollLock sit on (usually Mod2 and none).
void GlobalHotKeys::readLockMasks() {
    // Both masks stay 0 when no reply comes; lockVariants() skips a zero mask.
    numLockMask_ = scrollLockMask_ = 0;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (!reply) return;
    const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    // The map has eight rows (Shift, Lock, Control, Mod1 to Mod5) of perModifier key codes each,
    // and the row number is the bit number. With four codes per row, a NumLock key code at index
    // 17 is in row 4, so its mask is 1 << 4 = 0x10, which is Mod2.
    const auto maskOf = [&](std::uint32_t keysym) -> std::uint16_t {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        if (!codes) return 0;
        std::uint16_t mask = 0;
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < perModifier; ++i)
                for (const xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
                    if (map[mod * perModifier + i] == *k) mask |= std::uint16_t(1u << mod);
        std::free(codes);
        return mask;
    };
    numLockMask_ = maskOf(kNumLockKeysym);
    scrollLockMask_ = maskOf(kScrollLockKeysym);
    // Freed only after both lookups, since map points into the reply.
    std::free(reply);
}

// Doubles the list once for each lock that has a bit: {0} becomes {0, 0x02} with CapsLock, then
// {0, 0x02, 0x10, 0x12} with NumLock on Mod2. A lock sharing a bit already in a variant adds
// nothing to that variant.
std::vector<std::uint16_t> GlobalHotKeys::lockVariants() const {
    std::vector<std::uint16_t> locks{0};
    for (std::uint16_t lock : {std::uint16_t(XCB_MOD_MASK_LOCK), numLockMask_, scrollLockMask_}) {
        if (!lock) continue;
        // The count is fixed before the loop because push_back makes the list longer while it is
        // walked.
        const std::size_t n = locks.size();
        for (std::size_t i = 0; i < n; ++i)
            if (!(locks[i] & lock)) locks.push_back(std::uint16_t(locks[i] | lock));
    }
    std::sort(locks.begin(), locks.end());
    locks.erase(std::unique(locks.begin(), locks.end()), locks.end());
    return locks;
}

// All or nothing: g is held on every root, key code and lock variant, or on none. One screen, one
// key code and four lock variants make four requests. A key without a keysym, or one the keyboard
// lacks, is refused before anything is sent.
bool GlobalHotKeys::grab(Grab& g) {
    // pressed() calls this again after a mapping change, so the key codes of the old mapping have
    // to go first.
    g.keycodes.clear();
    const std::uint32_t keysym = keysymOfVirtualKey(g.code & ~kHotKeyModifiers);
    if (!keysym) return false;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym)) {
        for (const xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
            g.keycodes.push_back(*k);
        std::free(codes);
    }
    if (g.keycodes.empty()) return false;
    // Every grab is sent first, then every answer is read: one round trip.
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint32_t root : roots_)
        for (std::uint8_t keycode : g.keycodes)
            for (std::uint16_t lock : lockVariants())
                cookies.push_back(xcb_grab_key_checked(connection_, 1, root,
                                                       std::uint16_t(g.modifiers | lock), keycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // An error on any variant (BadAccess: another client holds it) means
    // the combination is not ours.
    bool taken = false;
    // The loop goes on past the first error, so each request is answered and each error freed.
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    if (taken) ungrab(g);
    return !taken;
}

void GlobalHotKeys::ungrab(const Grab& g) {
    // Ungrabbing a variant this client does not hold changes nothing.
    for (std::uint32_t root : roots_)
        for (std::uint8_t keycode : g.keycodes)
            for (std::uint16_t lock : lockVariants())
                xcb_ungrab_key(connection_, keycode, root, std::uint16_t(g.modifiers | lock));
    // The ungrab requests are only buffered until this flush sends them.
    xcb_flush(connection_);
}

// A code already held counts as success without a second grab. Code 0, which textToHotKey() gives
// for text it cannot read, is refused. A code enters the two lists only once its grab has
// succeeded.
bool GlobalHotKeys::add(HotKeyCode code) {
    if (!connection_ || !code) return false;
    if (std::find(registeredCodes_.begin(), registeredCodes_.end(), code) != registeredCodes_.end())
        return true;
    Grab g{code, {}, xModifiers(code)};
    if (!grab(g)) return false;
    grabs_.push_back(std::move(g));
    registeredCodes_.push_back(code);
    return true;
}

void GlobalHotKeys::removeAll() {
    if (!connection_) return;
    for (const Grab& g : grabs_)
        ungrab(g);
    grabs_.clear();
    registeredCodes_.clear();
    // A round trip: the server has released the keys when this returns, so
    // a program started right after can take them.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::vector<GlobalHotKeys::Press> GlobalHotKeys::pressed() {
    std::vector<Press> presses;
    if (!connection_) return presses;
    bool remap = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit only says that the event came through SendEvent; without it the plain event
        // type is left.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            const std::uint16_t locks =
                std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask_ | scrollLockMask_);
            // Keeps the eight modifier bits, which drops the mouse buttons above them, then
            // removes the locks. Ctrl+Alt with NumLock on Mod2 arrives as 0x1C, and 0x1C & ~0x12 =
            // 0x0C equals the Grab's modifiers.
            const std::uint16_t state = std::uint16_t(key->state & 0xff & ~locks);
            for (const Grab& g : grabs_) {
                if (g.modifiers != state) continue;
                if (std::find(g.keycodes.begin(), g.keycodes.end(), key->detail) !=
                    g.keycodes.end())
                    presses.push_back({g.code, key->time});
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
            // Drops the cached keysyms, so that the lookups made when grabbing again see the new
            // mapping.
            xcb_refresh_keyboard_mapping(symbols_, mapping);
            // Only noted here: several mapping events in one batch then cause a single new round
            // of grabs.
            remap = true;
        }
        std::free(event);
    }
    if (remap) {
        // The keys may sit on other key codes now: every grab again.
        for (const Grab& g : grabs_)
            ungrab(g);
        // Must come after the ungrabs above, which need the old lock masks to name the variants
        // that were grabbed.
        readLockMasks();
        std::vector<Grab> kept;
        std::vector<HotKeyCode> codes;
        // A combination whose key is gone or is now held elsewhere drops out of both lists, so
        // registered() can be shorter after a mapping change.
        for (Grab& g : grabs_) {
            if (grab(g)) {
                kept.push_back(g);
                codes.push_back(g.code);
            }
        }
        // Both lists are in place before the nested pressed() call, which matches against them.
        // The nesting ends with the first pass that reads no mapping event.
        grabs_ = std::move(kept);
        registeredCodes_ = std::move(codes);
        // Events read while grabbing wait in the connection's queue.
        std::vector<Press> more = pressed();
        presses.insert(presses.end(), more.begin(), more.end());
    }
    return presses;
}

// Each call is a round trip, as nothing is cached. The 0 lets the server create a name it does not
// know, so XCB_ATOM_NONE means that no reply came.
std::uint32_t GlobalHotKeys::atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const std::uint32_t a = reply->atom;
    std::free(reply);
    return a;
}

bool GlobalHotKeys::windowManagerRunning() {
    if (!connection_ || roots_.empty()) return false;
    // A window manager that follows the desktop conventions names a window
    // of its own in _NET_SUPPORTING_WM_CHECK on the root window.
    const std::uint32_t check = atom("_NET_SUPPORTING_WM_CHECK");
    // Asks for a single 32-bit unit of type WINDOW. A property that is absent or of another type
    // has an empty value, so a length of 4 bytes shows that a window is named; that window itself
    // is not looked up.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, roots_.front(), check, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    bool running = false;
    if (reply) {
        running = xcb_get_property_value_length(reply) >= 4;
        std::free(reply);
    }
    return running;
}

void GlobalHotKeys::bringToFront(std::uint32_t window, std::uint32_t time) {
    if (!connection_ || !window || roots_.empty()) return;
    if (windowManagerRunning()) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2; // the request comes from a user's action
        message.data.data32[1] = time;
        message.data.data32[2] = XCB_NONE;
        // Sent to the root window with the two substructure masks because that is where a window
        // manager listens; raising and focusing are then left to it.
        xcb_send_event(connection_, 0, roots_.front(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    } else {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Should the window go away later, the focus falls back to the root window under the
        // pointer.
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window,
                            time ? time : XCB_CURRENT_TIME);
    }
    xcb_flush(connection_);
}

} // namespace velmora::platform
