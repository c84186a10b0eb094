#include "platform/sdl/sdl_x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

#include "platform/sdl/sdl_ending.h"

namespace {

// Neither handler returns: after them Xlib would call exit(), whose destructors wait for
// condition variables that the logic thread still waits on.
int connectionLost(Display* display) {
    requestEnd(1, std::string("lost the connection to the display ") + DisplayString(display));
    waitForEnd();
}

int requestRefused(Display* display, XErrorEvent* error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    requestEnd(1, std::string("the display refused a request: ") + text);
    waitForEnd();
}

}  // namespace

void endOnDisplayErrors() {
    XSetIOErrorHandler(connectionLost);
    XSetErrorHandler(requestRefused);
}

bool hasWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Elsewhere (Wayland) the compositor always does.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // A window manager that follows the EWMH names its own window on the root window.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &items, &after, &data) == Success &&
        type == XA_WINDOW && items == 1;
    if (data != nullptr) XFree(data);
    return found;
}
