// The browser's key events as PC key strings. The page passes a keydown's `key` and `code`
// with its modifiers; the table of key strings stays in key_strings.h, as for the SDL window.
#pragma once

#include <string>
#include <string_view>

namespace web_keys {

// The modifier bits the page passes with a key.
inline constexpr int ctrlHeld = 1;
inline constexpr int altHeld = 2;
inline constexpr int altGraphHeld = 4;  // AltGr types characters, it is not Alt
inline constexpr int metaHeld = 8;

struct KeyDown {
    bool counts = false;             // a press the program sees (with or without a string)
    std::string keyString;           // empty: a press without a string
    bool isBreak = false;            // Ctrl+Break: never a press
    bool togglesFullScreen = false;  // Alt+Enter: never a press
    bool keptFromBrowser = false;    // the browser must not act on it (preventDefault)
};

KeyDown translateKeyDown(std::string_view key, std::string_view code, int modifiers);

}  // namespace web_keys
