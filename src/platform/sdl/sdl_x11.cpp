#include "platform/sdl/sdl_x11.h"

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
