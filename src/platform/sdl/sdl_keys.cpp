#include "platform/sdl/sdl_keys.h"

namespace {

std::string extended(int scanCode) {
    return std::string(1, '\0') + char(scanCode);
}

// PC scan codes of the letters, for Alt+letter.
constexpr unsigned char letterScanCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};

struct ExtendedKey {
    SDL_Keycode key;
    int scanCode;
};
constexpr ExtendedKey extendedKeys[] = {
    {SDLK_F1, 59},     {SDLK_F2, 60},     {SDLK_F3, 61},  {SDLK_F4, 62},     {SDLK_F5, 63},
    {SDLK_F6, 64},     {SDLK_F7, 65},     {SDLK_F8, 66},  {SDLK_F9, 67},     {SDLK_F10, 68},
    {SDLK_F11, 133},   {SDLK_F12, 134},   {SDLK_UP, 72},  {SDLK_LEFT, 75},   {SDLK_RIGHT, 77},
    {SDLK_DOWN, 80},   {SDLK_HOME, 71},   {SDLK_END, 79}, {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81},
    {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
};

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
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0) {
        result.togglesFullScreen = true;
        return result;
    }
    switch (code) {
        case SDLK_ESCAPE:
            result.keyString = "\x1b";
            return result;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            result.keyString = "\r";
            return result;
        case SDLK_BACKSPACE:
            result.keyString = "\b";
            return result;
        case SDLK_TAB:
            result.keyString = "\t";
            return result;
        default:
            break;
    }
    for (const auto& entry : extendedKeys)
        if (entry.key == code) {
            result.keyString = extended(entry.scanCode);
            return result;
        }
    if (code >= SDLK_a && code <= SDLK_z) {
        if (ctrl) {
            result.keyString = std::string(1, char(code - SDLK_a + 1));
            return result;
        }
        if (leftAlt) {
            result.keyString = extended(letterScanCodes[code - SDLK_a]);
            return result;
        }
    }
    // Shift, Ctrl, Alt and the lock keys alone give nothing, but still count as a press.
    switch (code) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return result;
        default:
            break;
    }
    // Everything else may type a character in the user's layout; the text event brings it.
    result.textFollows = !ctrl && !leftAlt;
    return result;
}

std::string keyStringOfText(const char* utf8) {
    const auto first = static_cast<unsigned char>(utf8[0]);
    if (first >= 0x20 && first < 0x7F && utf8[1] == '\0') return std::string(1, char(first));
    return {};
}
