/*
 * Turns SDL key presses and typed text into the PC key strings the logic reads. translateKeyDown
 * tries its cases from the most special to the most general and returns at the first that fits. A
 * key that may type a character gets no string there, only textFollows; the caller then fills it
 * in from keyStringOfText when the text event arrives.
 */
#include "platform/sdl/sdl_keys.h"

#include <string_view>

#include "platform/key_strings.h"

namespace {

// Keys whose string does not depend on the keyboard layout.
struct FixedKey {
    SDL_Keycode key;
    std::string_view keyString;
};
// clang-format off
constexpr FixedKey fixedKeys[] = {
    {SDLK_ESCAPE,    keys::escape},
    {SDLK_RETURN,    keys::enter},
    {SDLK_KP_ENTER,  keys::enter},
    {SDLK_BACKSPACE, keys::backspace},
    {SDLK_TAB,       keys::tab},
    {SDLK_F1,        keys::f1},
    {SDLK_F2,        keys::f2},
    {SDLK_F3,        keys::f3},
    {SDLK_F4,        keys::f4},
    {SDLK_F5,        keys::f5},
    {SDLK_F6,        keys::f6},
    {SDLK_F7,        keys::f7},
    {SDLK_F8,        keys::f8},
    {SDLK_F9,        keys::f9},
    {SDLK_F10,       keys::f10},
    {SDLK_F11,       keys::f11},
    {SDLK_F12,       keys::f12},
    {SDLK_UP,        keys::up},
    {SDLK_LEFT,      keys::left},
    {SDLK_RIGHT,     keys::right},
    {SDLK_DOWN,      keys::down},
    {SDLK_HOME,      keys::home},
    {SDLK_END,       keys::end},
    {SDLK_PAGEUP,    keys::pageUp},
    {SDLK_PAGEDOWN,  keys::pageDown},
    {SDLK_INSERT,    keys::insert},
    {SDLK_DELETE,    keys::del},
};
// Shift, Ctrl, Alt and the lock keys alone give nothing, but still count as a press.
constexpr SDL_Keycode modifierKeys[] = {
    SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL, SDLK_LALT, SDLK_RALT, SDLK_LGUI, SDLK_RGUI,
    SDLK_MODE, SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR, SDLK_SCROLLLOCK,
};
// clang-format on

}  // namespace

KeyDown translateKeyDown(const SDL_Keysym& key) {
    KeyDown result;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool leftAlt = (key.mod & KMOD_LALT) != 0;
    const SDL_Keycode code = key.sym;
    if (key.scancode == SDL_SCANCODE_PAUSE && ctrl) {
        result.isBreak = true;
        return result;
    }
    // Either Alt key counts here. This has to come before the table, which would turn the same
    // press into keys::enter.
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0) {
        result.togglesFullScreen = true;
        return result;
    }
    for (const FixedKey& fixed : fixedKeys)
        if (fixed.key == code) {
            result.keyString = fixed.keyString;
            return result;
        }
    // Ctrl is looked at before left Alt, so with both held the Ctrl string wins. SDLK_c gives 'a'
    // + 2 = 'c'. A letter with neither, or with right Alt, falls through to the text event, so the
    // user's layout decides what it types.
    if (code >= SDLK_a && code <= SDLK_z) {
        const char letter = char('a' + (code - SDLK_a));
        if (ctrl) {
            result.keyString = keys::ctrlLetter(letter);
            return result;
        }
        if (leftAlt) {
            result.keyString = keys::altLetter(letter);
            return result;
        }
    }
    // Returns with an empty string and textFollows still false, so the caller counts the press but
    // expects no text for it.
    for (const SDL_Keycode modifier : modifierKeys)
        if (modifier == code) return result;
    // Everything else may type a character in the user's layout; the text event brings it.
    result.textFollows = !ctrl && !leftAlt;
    return result;
}

// Takes exactly one byte from 0x20 to 0x7E: "é" is two bytes in UTF-8 and gives an empty string.
// Empty text fails the first comparison, so utf8[1] is not read past its end.
std::string keyStringOfText(const char* utf8) {
    const auto first = static_cast<unsigned char>(utf8[0]);
    if (first >= 0x20 && first < 0x7F && utf8[1] == '\0') return std::string(1, char(first));
    return {};
}
