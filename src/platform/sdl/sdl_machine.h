// The SDL machine's main thread: the window, its events and the presenting of the frame.
#pragma once

#include "platform/options.h"

// The program's logic; it never returns, and ends the program through the machine.
using ProgramEntry = void (*)();

// Runs the program: the logic on a thread of its own, events and presenting on this one.
// The options change how the window shows the program and whether it sounds, nothing else.
int runSdlMachine(ProgramEntry programEntry, const options::Options& options);

// The logic is about to wait (for time, a key or the player): what it drew is a whole frame.
void logicWaits();
