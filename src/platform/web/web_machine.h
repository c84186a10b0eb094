// The browser machine: the logic runs on the page's one thread under Asyncify, and every wait
// gives the page back to the browser until a timer or a key resumes it.
#pragma once

#include "platform/machine.h"

// Starts the machine's clocks, its sound and its keys.
void startWebMachine();

// Runs the program until its first wait, then returns to the browser, which drives the rest.
// The program is called directly, never through a pointer, so that the build's analysis of the
// calls that can reach a wait sees it (web/CMakeLists.txt).
template <typename Program>
void runWebMachine(Program program) {
    startWebMachine();
    program();
}
