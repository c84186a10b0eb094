// The SDL machine's start: SDL's video on the user's display, opened sooner than SDL alone
// would (one file a system: sdl_start_posix.cpp, sdl_start_windows.cpp). On X and Wayland
// SDL_Init runs in an environment set for it alone:
// - Without a session bus (no address set, no user bus in XDG_RUNTIME_DIR) and without
//   dbus-launch to find or start one, the bus is skipped: libdbus would fork and try to run
//   dbus-launch from every directory of PATH, only to fail.
// - Xlib reads the Compose table (dead keys, compose sequences) for the locale when SDL opens
//   the input method, some 6 ms each start. Where no cache of it is kept, neither the system's
//   nor ~/.compose-cache, Xlib keeps one in the user's cache directory.
// What the libraries write on standard error meanwhile is caught: a start that fails says why in
// one line of ours.
#pragma once

// Opens /dev/null on whichever of standard input, output and error is closed, before anything
// else takes a descriptor: a display's connection there would get our messages.
void openStandardDescriptors();

// False, after one line on standard error, when there is no display to open a window on.
bool startVideo();
