// What the SDL machine does on X itself, beside SDL.
#pragma once

// Hands Xlib's fatal errors to the one ending path: a lost connection (the X server ended,
// the window's client killed) and a refused request end the program with status 1 and one
// line on standard error, instead of Xlib's exit() from inside the window's thread.
void endOnDisplayErrors();

#include "platform/sdl/sdl_record.h"

// Whether a window manager frames the window: on X when one runs, elsewhere always.
bool hasWindowManager(SDL_Window* window);
// Asks the window manager for the decorations it will put round the window, before the window
// is shown; false where it does not take the request.
bool askForFrame(SDL_Window* window);
// The decorations that the window manager told for the window; false while it told none.
bool toldFrame(SDL_Window* window, sdl_record::Borders& borders);
// Asks for the window to be shown, without waiting; false where the window is not on X.
bool mapWindow(SDL_Window* window);
bool isMapped(SDL_Window* window);

// The window thread's wait on X, on the display's connection itself: SDL's own wait reads the
// connection a dozen times a wake-up and wakes through the X server. False where the window is
// not on X; the window thread then waits in SDL.
bool waitOnDisplayConnection(SDL_Window* window);
// Waits up to timeoutMs (-1: without a limit) for the display's events or a wake-up; true when
// the display sent something for SDL to read.
bool waitForDisplay(int timeoutMs);
// Wakes waitForDisplay from any thread; false while the window thread does not wait on X.
bool wakeDisplayWait();

// A connection of the display's own for sending small parts of the window's surface from the
// logic's thread, with a plain image request that needs no reply (SDL's update waits for the
// display's answer to its shared-memory request). Opened once the window waits on the display;
// false where it cannot be.
bool openSendingConnection();
// Sends a part of the surface; false when it cannot be sent this way. Callers take turns.
bool sendSurfaceRect(const SDL_Surface* surface, const SDL_Rect& rect);
// Waits until the display has taken what was sent, so that what SDL sends next comes after it.
void waitForSends();
