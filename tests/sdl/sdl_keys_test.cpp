// SDL key events become the key strings a PC keyboard gives.
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/key_strings.h"

namespace {

// Builds SDL key events by hand and checks what the translation makes of them, so no window or
// keyboard is needed. A key press yields a key string, a notice that its character will come as
// text, or a flag for the machine itself; typed text goes through a second function. The fields
// not set here are zero.
SDL_Keysym keyOf(SDL_Keycode code, Uint16 modifiers = KMOD_NONE,
                 SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    SDL_Keysym key{};
    key.sym = code;
    key.mod = modifiers;
    key.scancode = scancode;
    return key;
}

TEST(SdlKeys, KeysGiveThePcKeyStrings) {
    const struct {
        const char* name;
        SDL_Keysym key;
        std::string expected;
        // Set where the press itself gives no string because SDL reports the character in a text
        // event. Without this split a typed letter could count twice or not at all. Both this and
        // the string are empty or false for a modifier pressed alone.
        bool textFollows;
    } cases[] = {
        {"ESC", keyOf(SDLK_ESCAPE), std::string(keys::escape), false},
        {"ENTER", keyOf(SDLK_RETURN), std::string(keys::enter), false},
        {"keypad ENTER", keyOf(SDLK_KP_ENTER), std::string(keys::enter), false},
        {"Backspace", keyOf(SDLK_BACKSPACE), std::string(keys::backspace), false},
        {"Tab", keyOf(SDLK_TAB), std::string(keys::tab), false},
        {"F1", keyOf(SDLK_F1), std::string(keys::f1), false},
        {"F4", keyOf(SDLK_F4), std::string(keys::f4), false},
        {"F10", keyOf(SDLK_F10), std::string(keys::f10), false},
        {"F11", keyOf(SDLK_F11), std::string(keys::f11), false},
        {"F12", keyOf(SDLK_F12), std::string(keys::f12), false},
        {"up", keyOf(SDLK_UP), std::string(keys::up), false},
        {"left", keyOf(SDLK_LEFT), std::string(keys::left), false},
        {"right", keyOf(SDLK_RIGHT), std::string(keys::right), false},
        {"down", keyOf(SDLK_DOWN), std::string(keys::down), false},
        {"Home", keyOf(SDLK_HOME), std::string(keys::home), false},
        {"End", keyOf(SDLK_END), std::string(keys::end), false},
        {"Page Up", keyOf(SDLK_PAGEUP), std::string(keys::pageUp), false},
        {"Page Down", keyOf(SDLK_PAGEDOWN), std::string(keys::pageDown), false},
        {"Insert", keyOf(SDLK_INSERT), std::string(keys::insert), false},
        {"Delete", keyOf(SDLK_DELETE), std::string(keys::del), false},
        {"Ctrl+A", keyOf(SDLK_a, KMOD_LCTRL), keys::ctrlLetter('a'), false},
        {"Ctrl+Z", keyOf(SDLK_z, KMOD_RCTRL), keys::ctrlLetter('z'), false},
        {"Alt+Q", keyOf(SDLK_q, KMOD_LALT), keys::altLetter('q'), false},
        {"Alt+M", keyOf(SDLK_m, KMOD_LALT), keys::altLetter('m'), false},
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
        // None of these keys may raise a machine flag; plain ENTER matters most, as with Alt it
        // switches full screen.
        EXPECT_FALSE(down.isBreak || down.togglesFullScreen) << c.name;
    }
}

// Either Alt key works with ENTER, although the right one with a letter is AltGr and types text.
// Ctrl+Break arrives as the Pause key with Ctrl held; it is reported by its flag alone, with an
// empty key string, and Pause without Ctrl isn't a break.
TEST(SdlKeys, AltEnterAndCtrlBreakAreForTheMachine) {
    EXPECT_TRUE(translateKeyDown(keyOf(SDLK_RETURN, KMOD_LALT)).togglesFullScreen);
    EXPECT_TRUE(translateKeyDown(keyOf(SDLK_RETURN, KMOD_RALT)).togglesFullScreen);
    const KeyDown pause = translateKeyDown(keyOf(SDLK_PAUSE, KMOD_LCTRL, SDL_SCANCODE_PAUSE));
    EXPECT_TRUE(pause.isBreak);
    EXPECT_EQ(pause.keyString, "");
    EXPECT_FALSE(translateKeyDown(keyOf(SDLK_PAUSE, KMOD_NONE, SDL_SCANCODE_PAUSE)).isBreak);
}

// Space and "~" are the first and last printable ASCII characters, 32 and 126, so both ends of the
// range are covered.
TEST(SdlKeys, TypedTextGivesPrintableAsciiOnly) {
    EXPECT_EQ(keyStringOfText("a"), "a");
    EXPECT_EQ(keyStringOfText(" "), " ");
    EXPECT_EQ(keyStringOfText("~"), "~");
    EXPECT_EQ(keyStringOfText("\xc3\xa9"), "");  // é: no code page 437 mapping is attempted
    // Two characters in one text event give nothing, rather than the first of them: a key string
    // made from text is a single character.
    EXPECT_EQ(keyStringOfText("ab"), "");
}

}  // namespace
