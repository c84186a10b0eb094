// SDL's events on the main thread, and the key presses that the logic waits for.
#pragma once

// Watches for a lost sound device on the thread that reports it: the main thread may sleep on
// the display, where SDL's events do not wake it.
void watchEvents();
// Waits up to timeoutMs (-1: without a limit) for SDL's events, on the display's connection
// when onDisplay, and handles every one there is.
void takeEvents(bool onDisplay, int timeoutMs);
