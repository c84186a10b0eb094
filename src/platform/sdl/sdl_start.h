// What the SDL machine does at its start to show its window sooner.
#pragma once

// Makes the next SDL_Init skip the session bus when none can be found: no address is set, no
// user bus listens in XDG_RUNTIME_DIR and no dbus-launch is installed that could find or start
// one. libdbus would otherwise fork and try to run dbus-launch from every directory of PATH,
// only to fail. Returns whether it did so; restoreSessionBusLookup() undoes it.
bool skipUnreachableSessionBus();
void restoreSessionBusLookup();
