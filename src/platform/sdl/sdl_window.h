// The window: its opening at the scale that fits (or the one asked for), full screen, its icon.
#pragma once

#include <string>

// Opens the window with this title, on the main thread; false when SDL cannot (SDL_GetError
// says why).
bool openWindow(const std::string& title);
void setFullScreen(bool full);
// Once the decorations change (a window manager that started after the window, or told them
// late), the window gets the scale that fits it with them again, unless a scale or full screen
// was asked for, or someone else resized it.
void followFraming();
