// The system's requests to end the program: SIGINT, SIGTERM and SIGHUP; on Windows Ctrl+C and
// Ctrl+Break in the console the program was started from, and that console closed. The first
// asks for the end with status 0 as ESC does; one more while ending ends the process at once.
#pragma once

// Call first, before any thread starts: every thread started later leaves the requests to the
// watcher, and a sound server that goes away (SIGPIPE) does not end the program.
void prepareEndSignals();
// Starts watching for the requests; after startEnding.
void watchEndSignals();
