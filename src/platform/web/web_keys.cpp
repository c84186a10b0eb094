#include "platform/web/web_keys.h"

#include "platform/key_strings.h"

namespace web_keys {

namespace {

// Keys whose string does not depend on the keyboard layout, by the browser's key names.
struct NamedKey {
    std::string_view name;
    std::string_view keyString;
    bool kept;  // the browser's own action would hurt the program: focus, menus, find, help
};
// clang-format off
constexpr NamedKey namedKeys[] = {
    {"Escape",     keys::escape,     true},
    {"Enter",      keys::enter,      true},
    {"Backspace",  keys::backspace,  true},
    {"Tab",        keys::tab,        true},
    {"F1",         keys::f1,         true},
    {"F2",         keys::f2,         true},
    {"F3",         keys::f3,         true},
    {"F4",         keys::f4,         true},
    {"F5",         keys::f5,         false},
    {"F6",         keys::f6,         false},
    {"F7",         keys::f7,         false},
    {"F8",         keys::f8,         false},
    {"F9",         keys::f9,         false},
    {"F10",        keys::f10,        true},
    {"F11",        keys::f11,        false},
    {"F12",        keys::f12,        false},
    {"ArrowUp",    keys::up,         true},
    {"ArrowLeft",  keys::left,       true},
    {"ArrowRight", keys::right,      true},
    {"ArrowDown",  keys::down,       true},
    {"Home",       keys::home,       false},
    {"End",        keys::end,        false},
    {"PageUp",     keys::pageUp,     false},
    {"PageDown",   keys::pageDown,   false},
    {"Insert",     keys::insert,     false},
    {"Delete",     keys::del,        false},
};
// Shift, Ctrl, Alt and the lock keys alone give nothing, but still count as a press.
constexpr std::string_view modifierKeys[] = {
    "Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "CapsLock", "NumLock", "ScrollLock",
};
// clang-format on

// The letter a Ctrl or Alt combination means: the one the layout gives, else the key's place.
char letterOf(std::string_view key, std::string_view code) {
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return key[0];
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return char(key[0] - 'A' + 'a');
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return char(code[3] - 'A' + 'a');
    return 0;
}

}  // namespace

KeyDown translateKeyDown(std::string_view key, std::string_view code, int modifiers) {
    KeyDown result;
    const bool altGraph = (modifiers & altGraphHeld) != 0;
    const bool ctrl = (modifiers & ctrlHeld) != 0 && !altGraph;
    const bool alt = (modifiers & altHeld) != 0 && !altGraph;
    const bool meta = (modifiers & metaHeld) != 0;
    if (ctrl && (code == "Pause" || key == "Pause" || key == "Cancel")) {
        result.isBreak = true;
        result.keptFromBrowser = true;
        return result;
    }
    if (key == "Enter" && alt) {
        result.togglesFullScreen = true;
        result.keptFromBrowser = true;
        return result;
    }
    result.counts = true;
    // With Ctrl, Alt or Meta a key is the browser's shortcut (a tab, the address bar, history,
    // zoom) as well as the program's key.
    const bool shortcut = ctrl || alt || meta;
    for (const NamedKey& named : namedKeys)
        if (named.name == key) {
            result.keyString = named.keyString;
            result.keptFromBrowser = named.kept && !shortcut;
            return result;
        }
    for (const std::string_view modifier : modifierKeys)
        if (modifier == key) return result;
    if (const char letter = letterOf(key, code); letter != 0 && !meta && (ctrl || alt)) {
        result.keyString = ctrl ? keys::ctrlLetter(letter) : keys::altLetter(letter);
        return result;
    }
    // Other combinations count as a press without a string, as on the desktop.
    if (shortcut) return result;
    // A character as typed in the user's layout; one outside ASCII gives no string. A typed
    // character is kept: some browsers start a search of the page on it.
    if (key.size() == 1 && key[0] >= 0x20 && key[0] < 0x7F) result.keyString = std::string(key);
    const bool typesCharacter = !key.empty() && (key.size() == 1 || (key[0] & 0x80) != 0);
    result.keptFromBrowser = typesCharacter || key == "Dead";
    return result;
}

}  // namespace web_keys
