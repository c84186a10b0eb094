#include "platform/sdl/sdl_signals.h"

#include <windows.h>

#include "platform/sdl/sdl_ending.h"

namespace {

BOOL WINAPI onConsoleControl(DWORD event) {
    if (endRequested()) endNow();
    requestEnd(0);
    // Windows ends the process as soon as the handler returns from these: the ending path
    // ends it first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        waitForEnd();
    return TRUE;
}

}  // namespace

// Windows has no signals to hold back, and a pipe that closes gives a failed write.
void prepareEndSignals() {}

void watchEndSignals() {
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}
