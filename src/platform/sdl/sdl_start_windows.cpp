#include "platform/sdl/sdl_start.h"

#include <SDL.h>

#include <cstdio>

// A Windows program's display is no descriptor: a closed standard error cannot receive its
// messages.
void openStandardDescriptors() {}

// Windows has one desktop a session, and SDL's video driver for it needs nothing set.
bool startVideo() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    std::fprintf(stderr, "velmora: cannot open a window (%s)\n", SDL_GetError());
    return false;
}
