// What the SDL machine does on X itself, beside SDL.
#pragma once

// Hands Xlib's fatal errors to the one ending path: a lost connection (the X server ended,
// the window's client killed) and a refused request end the program with status 1 and one
// line on standard error, instead of Xlib's exit() from inside the window's thread.
void endOnDisplayErrors();

struct SDL_Window;
// Whether a window manager frames the window: on X when one runs, elsewhere always.
bool hasWindowManager(SDL_Window* window);
