// The window: its opening at the scale that fits (or the one asked for), full screen, its icon.
#pragma once

#include <string>

// Opens the window with this title, on the main thread; false when SDL cannot (SDL_GetError
// says why).
bool openWindow(const std::string& title);
void setFullScreen(bool full);
