// The one way the SDL machine ends, whatever ends it: ESC or Ctrl+Break in the program, the
// window closed, SIGINT or SIGTERM, a lost display, a failed call. The sound stops at once and
// the process ends by _exit within a bounded time: no destructor runs, so no thread still
// waiting on a condition variable or inside a library can hold the end up.
#pragma once

#include <string_view>

// Blocks SIGINT and SIGTERM in the calling thread; call it first, so that every thread started
// later inherits the mask and only the watcher takes them.
void blockEndSignals();
// Starts the thread that ends the process and the one that takes SIGINT and SIGTERM (the first
// asks for the end with status 0, a second one while ending ends the process at once).
void startEnding();

// Asks for the end and returns at once; the first request's status is the exit status. A
// failure is printed as one line on standard error. Callable from any thread.
void requestEnd(int status, std::string_view failure = {});
bool endRequested();
// For a thread with nothing left to do once the end is asked for: it waits here until the
// process ends.
[[noreturn]] void waitForEnd();
// The logic stops at its next call into the machine once the end is asked for: nothing more is
// drawn or played.
void stopLogicIfEnding();
