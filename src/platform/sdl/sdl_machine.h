// The SDL machine: the logic on a thread of its own, the window's events and the presenting of
// the frame on the main thread.
#pragma once

#include "platform/machine.h"
#include "platform/options.h"

// Runs the program. The options change how the window shows the program and whether it
// sounds, nothing else.
int runSdlMachine(machine::ProgramEntry programEntry, const options::Options& options);
