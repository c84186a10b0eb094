// Presenting the frame: the main thread shows it, at most once a refresh period, or the logic
// itself as it goes to wait with a small change; the logic's changes are handed off here.
#pragma once

#include <SDL.h>

// The picture that the window scales from, in the format of the window's surface where the
// converter writes it; false when SDL cannot make it.
bool startPresenting(const SDL_Surface* windowSurface);
// The window changed: until the main thread shows it anew, the logic leaves it alone.
void windowChanges();
// Writes the window's surface black, unseen, on the main thread while the logic draws its first
// frame: its new shared memory takes a millisecond to write the first time.
void clearWindowSurface();
// Wakes the main thread from any thread.
void wakeMainThread();
// Shows the rows that changed, centred on black: in a window scaled by the largest whole number
// that fits, in full screen as large as the screen holds it, sharp; on the main thread.
void present();
// The logic is about to wait (for time, a key or the player): what it drew is a whole frame.
void logicWaits();
