// Why SDL found no display to open a window on, found out after the fact by quiet checks of our
// own: the file descriptors left, the display's socket, what the X server said.
#pragma once

#include <string>
#include <string_view>

// The reason, in words for the user's one line, that SDL's start failed for the displays that
// the environment names (SDL_VIDEODRIVER, else WAYLAND_DISPLAY and DISPLAY). serverSaid is what
// the libraries wrote on standard error meanwhile: an X server that refuses a client says why,
// and Xlib writes it there.
std::string whyNoDisplay(std::string_view serverSaid);
// Whether the descriptors that SDL's start takes beside those open are free. Without them what
// the libraries write on standard error cannot be caught (Xlib's complaint of a cookie it had no
// descriptor to read), so the start is not tried.
bool startDescriptorsFree();
