#pragma once
// Global hot keys as codes and texts, and the program's table of them.
//
// A code is a virtual-key code (letters 0x41-0x5A, digits 0x30-0x39, F1
// 0x70 ...) plus the modifiers Shift 0x2000, Ctrl 0x4000, Alt 0x8000 and
// Win 0x10000: "Ctrl+Alt+A" is 0xC041. Texts read modifier words in any
// letter case; texts made from codes use the program's own English key
// names, so matching a pressed key never depends on a translated keyboard
// layout.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::platform {

using HotKeyCode = std::uint32_t;

constexpr HotKeyCode kHotKeyShift = 0x2000;
constexpr HotKeyCode kHotKeyCtrl = 0x4000;
constexpr HotKeyCode kHotKeyAlt = 0x8000;
constexpr HotKeyCode kHotKeyWin = 0x10000;
constexpr HotKeyCode kHotKeyModifiers = kHotKeyShift | kHotKeyCtrl | kHotKeyAlt | kHotKeyWin;

// "Ctrl+Alt+A": modifier words ("Shift", "Ctrl", "Alt", "Win", any case),
// each followed by "+", then one key (a letter, a digit or a key name such
// as "F5" or "Space"). 0 for text that is not a hot key.
HotKeyCode textToHotKey(std::string_view text);
// The modifiers in the order Ctrl, Shift, Alt, Win, each followed by "+",
// then the key's name: 0xC041 gives "CTRL+ALT+A". Empty for a key without a name.
std::string hotKeyToText(HotKeyCode code);

// The X keysym of a virtual-key code and back (0 where there is none).
std::uint32_t keysymOfVirtualKey(std::uint32_t virtualKey);
std::uint32_t virtualKeyOfKeysym(std::uint32_t keysym);

// What each of the program's hot keys does.
enum class HotKeyAction {
    None,
    Previous,
    Play,
    PauseResume,
    Stop,
    Next,
    OpenTray,
    Record,
    VolumeUp,
    VolumeDown,
    TogglePlaylist,
    ToggleEqualizer,
    TagEditor,
    ToggleSearch,
    ToggleOptions,
    ToggleVisualizer,
    Magnifier,
};

struct HotKeyRow {
    const char* registeredAs; // the text registered
    const char* recognisedAs; // the text a pressed code must give
    HotKeyAction action;
};

// The sixteen Ctrl+Alt keys in the order they are registered.
const std::array<HotKeyRow, 16>& hotKeyTable();
// The action of a pressed code: its text compared, letter case significant,
// with each row's recognised text; None when no row matches.
HotKeyAction hotKeyAction(HotKeyCode code);
// The volume after a volume key: 5 up or down, held within 0 ... 100.
int volumeAfterHotKey(int volume, HotKeyAction action);

} // namespace velmora::platform
