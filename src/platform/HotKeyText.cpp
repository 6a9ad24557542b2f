/*
 * Converts hot keys between text, code and X keysym, and finds the action of a pressed code.
 * textToHotKey() reads modifier words up to the last plus sign and looks up the rest as a key;
 * hotKeyToText() writes one fixed form, which hotKeyAction() compares with the table. Letters,
 * digits and F1 to F24 are handled by range, other keys through kNamedKeys, which the four key
 * conversions share. A failed lookup gives 0 or an empty text.
 */
#include "platform/HotKeyText.h"

#include <algorithm>
#include <cctype>

namespace velmora::platform {
namespace {

// The name has to be in upper case, since input is raised to upper case before it is compared.
struct NamedKey {
    const char* name;
    std::uint32_t virtualKey;
    std::uint32_t keysym;
};

// Key names beside the letters, the digits and F1-F24 (keysyms from X11's
// keysymdef.h).
constexpr NamedKey kNamedKeys[] = {
    {"BACKSPACE", 0x08, 0xff08}, {"TAB", 0x09, 0xff09},  {"ENTER", 0x0D, 0xff0d},
    {"PAUSE", 0x13, 0xff13},     {"ESC", 0x1B, 0xff1b},  {"SPACE", 0x20, 0x0020},
    {"PGUP", 0x21, 0xff55},      {"PGDN", 0x22, 0xff56}, {"END", 0x23, 0xff57},
    {"HOME", 0x24, 0xff50},      {"LEFT", 0x25, 0xff51}, {"UP", 0x26, 0xff52},
    {"RIGHT", 0x27, 0xff53},     {"DOWN", 0x28, 0xff54}, {"PRINTSCREEN", 0x2C, 0xff61},
    {"INS", 0x2D, 0xff63},       {"DEL", 0x2E, 0xffff},
};

// Other spellings read as the names above.
struct Alias {
    // Aliases are only read, never written: "Ctrl+Return" comes back from its code as
    // "CTRL+ENTER".
    const char* alias;
    const char* name;
};
constexpr Alias kAliases[] = {
    {"RETURN", "ENTER"}, {"ESCAPE", "ESC"}, {"PAGEUP", "PGUP"},       {"PAGEDOWN", "PGDN"},
    {"INSERT", "INS"},   {"DELETE", "DEL"}, {"PRINT", "PRINTSCREEN"},
};

std::string upper(std::string_view text) {
    std::string out(text);
    // The cast matters: toupper is undefined for a negative char, which bytes above 0x7F can be.
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Expects an upper-case name that is not empty, as it reads name[0]; textToHotKey() sees to both.
std::uint32_t virtualKeyOfName(const std::string& name) {
    if (name.size() == 1) {
        const char c = name[0];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::uint32_t(c);
        return 0;
    }
    // At most two digits can follow, which keeps stoi in range. "F12" gives 0x70 + 11 = 0x7B,
    // while "F25" and "F05" give 0. A lone "F" was already taken as a letter above.
    if (name[0] == 'F' && name.size() <= 3 &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int n = std::stoi(name.substr(1));
        if (name[1] != '0' && n >= 1 && n <= 24) return 0x70 + std::uint32_t(n - 1);
        return 0;
    }
    std::string resolved = name;
    for (const Alias& a : kAliases)
        if (resolved == a.alias) resolved = a.name;
    for (const NamedKey& k : kNamedKeys)
        if (resolved == k.name) return k.virtualKey;
    return 0;
}

std::string nameOfVirtualKey(std::uint32_t vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, char(vk));
    // 0x87 is 0x70 + 23, the code of F24.
    if (vk >= 0x70 && vk <= 0x87) {
        std::string name(1, 'F');
        name.append(std::to_string(vk - 0x70 + 1));
        return name;
    }
    for (const NamedKey& k : kNamedKeys)
        if (k.virtualKey == vk) return k.name;
    return {};
}

} // namespace

// Nothing is trimmed, so "Ctrl + A" gives 0 because "CTRL " with its blank matches no word. A
// repeated modifier changes nothing, and text ending in a plus sign gives 0 for want of a key.
HotKeyCode textToHotKey(std::string_view text) {
    HotKeyCode modifiers = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        if (plus == std::string_view::npos) break;
        const std::string word = upper(text.substr(start, plus - start));
        if (word == "SHIFT") {
            modifiers |= kHotKeyShift;
        } else if (word == "CTRL") {
            modifiers |= kHotKeyCtrl;
        } else if (word == "ALT") {
            modifiers |= kHotKeyAlt;
        } else if (word == "WIN") {
            modifiers |= kHotKeyWin;
        } else {
            return 0;
        }
        start = plus + 1;
    }
    const std::string key = upper(text.substr(start));
    if (key.empty()) return 0;
    const std::uint32_t vk = virtualKeyOfName(key);
    // Key codes here stay below 0x2000, so they never overlap the modifier bits. Modifiers with an
    // unknown key give 0, not a code of modifiers alone.
    return vk ? modifiers | vk : 0;
}

std::string hotKeyToText(HotKeyCode code) {
    const std::string key = nameOfVirtualKey(code & ~kHotKeyModifiers);
    if (key.empty()) return {};
    std::string text;
    if (code & kHotKeyCtrl) text += "CTRL+";
    if (code & kHotKeyShift) text += "SHIFT+";
    if (code & kHotKeyAlt) text += "ALT+";
    if (code & kHotKeyWin) text += "WIN+";
    text.append(key);
    return text;
}

// Letters give the lower-case keysym, the one the key has without Shift: 0x41 becomes 0x61.
std::uint32_t keysymOfVirtualKey(std::uint32_t vk) {
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';         // XK_a ... XK_z
    if (vk >= '0' && vk <= '9') return vk;                     // XK_0 ... XK_9
    if (vk >= 0x70 && vk <= 0x87) return 0xffbe + (vk - 0x70); // XK_F1 ...
    for (const NamedKey& k : kNamedKeys)
        if (k.virtualKey == vk) return k.keysym;
    return 0;
}

// Both letter cases lead to the same code, so going back through keysymOfVirtualKey() turns keysym
// 0x41 into 0x61.
std::uint32_t virtualKeyOfKeysym(std::uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return keysym - 'a' + 'A';
    if (keysym >= 'A' && keysym <= 'Z') return keysym;
    if (keysym >= '0' && keysym <= '9') return keysym;
    if (keysym >= 0xffbe && keysym <= 0xffbe + 23) return 0x70 + (keysym - 0xffbe);
    for (const NamedKey& k : kNamedKeys)
        if (k.keysym == keysym) return k.virtualKey;
    return 0;
}

const std::array<HotKeyRow, 16>& hotKeyTable() {
    using A = HotKeyAction;
    // Built once, on the first call. The second text of a row must be exactly what hotKeyToText()
    // writes, upper case with CTRL before SHIFT, ALT and WIN; otherwise the row never matches.
    static const std::array<HotKeyRow, 16> table{{
        {"Ctrl+Alt+A", "CTRL+ALT+A", A::Previous},
        {"Ctrl+Alt+S", "CTRL+ALT+S", A::Play},
        {"Ctrl+Alt+D", "CTRL+ALT+D", A::PauseResume},
        {"Ctrl+Alt+F", "CTRL+ALT+F", A::Stop},
        {"Ctrl+Alt+G", "CTRL+ALT+G", A::Next},
        {"Ctrl+Alt+N", "CTRL+ALT+N", A::OpenTray},
        {"Ctrl+Alt+R", "CTRL+ALT+R", A::Record},
        {"Ctrl+Alt+Y", "CTRL+ALT+Y", A::VolumeUp},
        {"Ctrl+Alt+H", "CTRL+ALT+H", A::VolumeDown},
        {"Ctrl+Alt+P", "CTRL+ALT+P", A::TogglePlaylist},
        {"Ctrl+Alt+E", "CTRL+ALT+E", A::ToggleEqualizer},
        {"Ctrl+Alt+T", "CTRL+ALT+T", A::TagEditor},
        {"Ctrl+Alt+Z", "CTRL+ALT+Z", A::ToggleSearch},
        {"Ctrl+Alt+O", "CTRL+ALT+O", A::ToggleOptions},
        {"Ctrl+Alt+I", "CTRL+ALT+I", A::ToggleVisualizer},
        {"Ctrl+Alt+M", "CTRL+ALT+M", A::Magnifier},
    }};
    return table;
}

// 0xC041 becomes "CTRL+ALT+A" and gives Previous. A code without a key name becomes an empty text,
// which equals no row.
HotKeyAction hotKeyAction(HotKeyCode code) {
    const std::string text = hotKeyToText(code);
    for (const HotKeyRow& row : hotKeyTable())
        if (text == row.recognisedAs) return row.action;
    return HotKeyAction::None;
}

// The last step is cut short at the ends: 98 goes up to 100 and 3 goes down to 0. Other actions
// leave the volume as it is.
int volumeAfterHotKey(int volume, HotKeyAction action) {
    if (action == HotKeyAction::VolumeUp) return std::min(100, volume + 5);
    if (action == HotKeyAction::VolumeDown) return std::max(0, volume - 5);
    return volume;
}

} // namespace velmora::platform
