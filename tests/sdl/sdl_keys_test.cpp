// SDL key events become the key strings a PC keyboard gives.
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

SDL_Keysym keyOf(SDL_Keycode code, Uint16 modifiers = KMOD_NONE,
                 SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    SDL_Keysym key{};
    key.sym = code;
    key.mod = modifiers;
    key.scancode = scancode;
    return key;
}

std::string extended(int scanCode) {
    return std::string(1, '\0') + char(scanCode);
}

TEST(SdlKeys, KeysGiveThePcKeyStrings) {
    const struct {
        const char* name;
        SDL_Keysym key;
        std::string expected;
        bool textFollows;
    } cases[] = {
        {"ESC", keyOf(SDLK_ESCAPE), "\x1b", false},
        {"ENTER", keyOf(SDLK_RETURN), "\r", false},
        {"keypad ENTER", keyOf(SDLK_KP_ENTER), "\r", false},
        {"Backspace", keyOf(SDLK_BACKSPACE), "\b", false},
        {"Tab", keyOf(SDLK_TAB), "\t", false},
        {"F1", keyOf(SDLK_F1), extended(59), false},
        {"F4", keyOf(SDLK_F4), extended(62), false},
        {"F10", keyOf(SDLK_F10), extended(68), false},
        {"F11", keyOf(SDLK_F11), extended(133), false},
        {"F12", keyOf(SDLK_F12), extended(134), false},
        {"up", keyOf(SDLK_UP), extended(72), false},
        {"left", keyOf(SDLK_LEFT), extended(75), false},
        {"right", keyOf(SDLK_RIGHT), extended(77), false},
        {"down", keyOf(SDLK_DOWN), extended(80), false},
        {"Home", keyOf(SDLK_HOME), extended(71), false},
        {"End", keyOf(SDLK_END), extended(79), false},
        {"Page Up", keyOf(SDLK_PAGEUP), extended(73), false},
        {"Page Down", keyOf(SDLK_PAGEDOWN), extended(81), false},
        {"Insert", keyOf(SDLK_INSERT), extended(82), false},
        {"Delete", keyOf(SDLK_DELETE), extended(83), false},
        {"Ctrl+A", keyOf(SDLK_a, KMOD_LCTRL), "\x01", false},
        {"Ctrl+Z", keyOf(SDLK_z, KMOD_RCTRL), "\x1a", false},
        {"Alt+Q", keyOf(SDLK_q, KMOD_LALT), extended(16), false},
        {"Alt+M", keyOf(SDLK_m, KMOD_LALT), extended(50), false},
        {"Shift alone", keyOf(SDLK_LSHIFT, KMOD_LSHIFT), "", false},
        {"Ctrl alone", keyOf(SDLK_RCTRL, KMOD_RCTRL), "", false},
        {"Alt alone", keyOf(SDLK_LALT, KMOD_LALT), "", false},
        {"Caps Lock", keyOf(SDLK_CAPSLOCK), "", false},
        {"a letter: its character comes as text", keyOf(SDLK_a), "", true},
        {"AltGr with a letter types text", keyOf(SDLK_q, KMOD_RALT), "", true},
        {"SPACE comes as text", keyOf(SDLK_SPACE), "", true},
    };
    for (const auto& c : cases) {
        const KeyDown down = translateKeyDown(c.key);
        EXPECT_EQ(down.keyString, c.expected) << c.name;
        EXPECT_EQ(down.textFollows, c.textFollows) << c.name;
        EXPECT_FALSE(down.isBreak || down.togglesFullScreen) << c.name;
    }
}

TEST(SdlKeys, AltEnterAndCtrlBreakAreForTheMachine) {
    EXPECT_TRUE(translateKeyDown(keyOf(SDLK_RETURN, KMOD_LALT)).togglesFullScreen);
    EXPECT_TRUE(translateKeyDown(keyOf(SDLK_RETURN, KMOD_RALT)).togglesFullScreen);
    const KeyDown pause = translateKeyDown(keyOf(SDLK_PAUSE, KMOD_LCTRL, SDL_SCANCODE_PAUSE));
    EXPECT_TRUE(pause.isBreak);
    EXPECT_EQ(pause.keyString, "");
    EXPECT_FALSE(translateKeyDown(keyOf(SDLK_PAUSE, KMOD_NONE, SDL_SCANCODE_PAUSE)).isBreak);
}

TEST(SdlKeys, TypedTextGivesPrintableAsciiOnly) {
    EXPECT_EQ(keyStringOfText("a"), "a");
    EXPECT_EQ(keyStringOfText(" "), " ");
    EXPECT_EQ(keyStringOfText("~"), "~");
    EXPECT_EQ(keyStringOfText("\xc3\xa9"), "");  // é: no code page 437 mapping is attempted
    EXPECT_EQ(keyStringOfText("ab"), "");
}

}  // namespace
