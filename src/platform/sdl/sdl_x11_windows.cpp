// The X11 room's routines on Windows, which has no X: the system frames the window and tells
// its decorations itself, and the window thread waits in SDL.
#include "platform/sdl/sdl_x11.h"

#include <SDL.h>

void endOnDisplayErrors() {}

bool hasWindowManager(SDL_Window* /*window*/) {
    return true;
}

bool askForFrame(SDL_Window* /*window*/) {
    return false;
}

// Known before the window is shown.
bool toldFrame(SDL_Window* window, sdl_record::Borders& borders) {
    return SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom,
                                    &borders.right) == 0;
}

bool mapWindow(SDL_Window* /*window*/) {
    return false;
}

bool isMapped(SDL_Window* /*window*/) {
    return false;
}

bool waitOnDisplayConnection(SDL_Window* /*window*/) {
    return false;
}

bool waitForDisplay(int /*timeoutMs*/) {
    return false;
}

bool wakeDisplayWait() {
    return false;
}

bool openSendingConnection() {
    return false;
}

bool sendSurfaceRect(const SDL_Surface* /*surface*/, const SDL_Rect& /*rect*/) {
    return false;
}

void waitForSends() {}
