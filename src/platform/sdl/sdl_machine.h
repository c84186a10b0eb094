// The SDL machine's main thread: the window, its events and the presenting of the frame.
#pragma once

// Runs the program: the logic on a thread of its own, events and presenting on this one.
int runSdlMachine();
