// PC key strings from SDL key events.
#pragma once

#include <SDL.h>

#include <string>

struct KeyDown {
    std::string keyString;           // what the key gives at once; empty for none
    bool textFollows = false;        // the character comes with the text event that follows
    bool isBreak = false;            // Ctrl+Break (Ctrl+Pause)
    bool togglesFullScreen = false;  // Alt+Enter, which the program never sees
};

KeyDown translateKeyDown(const SDL_Keysym& key);
// The key string of typed text (UTF-8); empty for a character the PC keyboard cannot give.
std::string keyStringOfText(const char* utf8);
