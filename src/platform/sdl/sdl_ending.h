// The one way the SDL machine ends, whatever ends it: ESC or Ctrl+Break in the program, the
// window closed, the system's request (sdl_signals.h), a lost display, a failed call. The sound
// stops at once and the process ends by _exit within a bounded time: no destructor runs, so no
// thread still waiting on a condition variable or inside a library can hold the end up.
#pragma once

#include <string_view>

// Starts the thread that ends the process once the end is asked for.
void startEnding();

// Asks for the end and returns at once; the first request's status is the exit status. A
// failure is printed as one line on standard error. Callable from any thread.
void requestEnd(int status, std::string_view failure = {});
bool endRequested();
// Ends the process now, with the first request's status: for a user who insists while the end
// is under way.
[[noreturn]] void endNow();
// For a thread with nothing left to do once the end is asked for: it waits here until the
// process ends.
[[noreturn]] void waitForEnd();
// The logic stops at its next call into the machine once the end is asked for: nothing more is
// drawn or played.
void stopLogicIfEnding();
