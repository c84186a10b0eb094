/*
 * Talks to the X server directly, on two connections. SDL's own connection serves the window
 * manager's properties and requests, the mapping of the window and the window thread's wait, which
 * polls it together with an eventfd that wakeDisplayWait writes to. A second connection carries
 * parts of the surface as plain images. The order matters: waitOnDisplayConnection stores the
 * display and window that waitForDisplay and openSendingConnection use, and sendSurfaceRect sends
 * nothing until the latter has succeeded. Where the window is not on X, the window routines fall
 * back to a fixed answer.
 */
#include "platform/sdl/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/sdl_ending.h"
#include "platform/sdl/sdl_record.h"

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
    // Xlib keeps one handler of each kind for the whole process, so these cover SDL's connection
    // and the sending connection alike.
    XSetIOErrorHandler(connectionLost);
    XSetErrorHandler(requestRefused);
}

namespace {

struct XWindow {
    Display* display = nullptr;
    ::Window window = 0;
};

// The window on SDL's own connection; false where the window is not on X.
bool onX(SDL_Window* window, XWindow& x) {
    SDL_SysWMinfo info;
    // SDL reads the version before it fills the structure, so it has to be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    x = {info.info.x11.display, info.info.x11.window};
    return true;
}

// A property of 32-bit items of this type (Xlib hands each in a long); empty where there is none.
std::vector<unsigned long> property(Display* display, ::Window window, const char* name, Atom type,
                                    long most) {
    std::vector<unsigned long> items;
    // True asks only for an existing atom: a name that no client has used yet gives None, which
    // means that no window can have the property.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) return items;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, most, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        actual == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    // Xlib may hand back memory even when the type or format does not match, so it is freed on
    // every path.
    if (data != nullptr) XFree(data);
    return items;
}

}  // namespace

bool hasWindowManager(SDL_Window* window) {
    XWindow x;
    // Elsewhere (Wayland) the compositor always does.
    if (!onX(window, x)) return true;
    // A window manager that follows the EWMH names its own window on the root window.
    return property(x.display, DefaultRootWindow(x.display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW,
                    1)
               .size() == 1;
}

bool askForFrame(SDL_Window* window) {
    XWindow x;
    if (!onX(window, x)) return false;
    const Atom request = XInternAtom(x.display, "_NET_REQUEST_FRAME_EXTENTS", True);
    const std::vector<unsigned long> supported =
        property(x.display, DefaultRootWindow(x.display), "_NET_SUPPORTED", XA_ATOM, 1024);
    if (request == None ||
        std::find(supported.begin(), supported.end(), request) == supported.end())
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = x.window;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    // The window manager listens on the root window for these masks, so the message goes there and
    // names the window inside the event.
    XSendEvent(x.display, DefaultRootWindow(x.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Xlib buffers requests, and a caller that only sleeps between its checks would leave this one
    // unsent.
    XFlush(x.display);
    return true;
}

bool toldFrame(SDL_Window* window, sdl_record::Borders& borders) {
    XWindow x;
    if (!onX(window, x)) return false;
    const std::vector<unsigned long> extents =
        property(x.display, x.window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    // An answer of 4, 5, 24, 6 becomes top 24, left 4, bottom 6, right 5.
    if (extents.size() != 4) return false;
    // In the order left, right, top, bottom.
    borders = {int(extents[2]), int(extents[0]), int(extents[3]), int(extents[1])};
    return true;
}

bool mapWindow(SDL_Window* window) {
    XWindow x;
    if (!onX(window, x)) return false;
    XMapRaised(x.display, x.window);
    XFlush(x.display);
    return true;
}

// A window that is mapped but has an unmapped ancestor (IsUnviewable) counts as mapped here.
bool isMapped(SDL_Window* window) {
    XWindow x;
    XWindowAttributes attributes;
    return onX(window, x) && XGetWindowAttributes(x.display, x.window, &attributes) != 0 &&
           attributes.map_state != IsUnmapped;
}

bool waitOnDisplayConnection(SDL_Window* window) {
    XWindow x;
    if (!onX(window, x)) return false;
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return false;
    sdl.x11.display = x.display;
    sdl.x11.window = x.window;
    // Stored last, with release order: a thread that loads the descriptor with acquire order also
    // sees the display and window set above.
    sdl.x11.wakeFd.store(fd, std::memory_order_release);
    return true;
}

bool waitForDisplay(int timeoutMs) {
    // SDL's queue may hold an event pushed before the wait began, Xlib's events it read while
    // waiting for a reply: neither shows on the connection.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return false;
    if (XEventsQueued(sdl.x11.display, QueuedAlready) > 0) return true;
    pollfd waits[2] = {{ConnectionNumber(sdl.x11.display), POLLIN, 0},
                       {sdl.x11.wakeFd.load(std::memory_order_relaxed), POLLIN, 0}};
    // A timeout and a wait interrupted by a signal both end here as false.
    if (poll(waits, 2, timeoutMs) <= 0) return false;
    if ((waits[1].revents & POLLIN) != 0) {
        // One read returns the sum of the writes and sets the counter back to zero: three wake-ups
        // before it give 3 and cost a single return from poll.
        std::uint64_t wakes = 0;
        [[maybe_unused]] const auto read = ::read(waits[1].fd, &wakes, sizeof wakes);
    }
    // Not only POLLIN counts: a hang-up or error also gives true, so that the caller turns to the
    // connection and Xlib finds the loss.
    return waits[0].revents != 0;
}

bool wakeDisplayWait() {
    const int fd = sdl.x11.wakeFd.load(std::memory_order_acquire);
    if (fd < 0) return false;
    const std::uint64_t one = 1;
    // The count stays until it is read, so a wake-up sent before the wait begins makes the next
    // poll return at once.
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
    return true;
}

bool openSendingConnection() {
    if (sdl.x11.display == nullptr) return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(sdl.x11.display, sdl.x11.window, &attributes) == 0) return false;
    // The same display name leads to the same server, where the window's id is valid on this
    // connection too.
    Display* display = XOpenDisplay(DisplayString(sdl.x11.display));
    if (display == nullptr) return false;
    auto& sending = sdl.x11.sending;
    sending.display = display;
    sending.context = XCreateGC(display, sdl.x11.window, 0, nullptr);
    sending.visual = attributes.visual;
    // XPutImage needs an image of the window's own depth, so depth and visual come from the
    // window's attributes.
    sending.depth = attributes.depth;
    return true;
}

bool sendSurfaceRect(const SDL_Surface* surface, const SDL_Rect& rect) {
    auto& sending = sdl.x11.sending;
    if (sending.display == nullptr || surface->format->BytesPerPixel != 4) return false;
    XImage*& image = sending.image;
    // The image only wraps the surface's pixels and is kept between calls. A surface with other
    // pixels, size or pitch needs a new one, or Xlib would read from the old memory.
    if (image == nullptr || image->data != surface->pixels || image->width != surface->w ||
        image->height != surface->h || image->bytes_per_line != surface->pitch) {
        // XDestroyImage frees the data the image points to, so the pixels are detached first.
        if (image != nullptr) {
            image->data = nullptr;  // the surface's pixels are SDL's
            XDestroyImage(image);
        }
        image =
            XCreateImage(sending.display, static_cast<Visual*>(sending.visual),
                         unsigned(sending.depth), ZPixmap, 0, static_cast<char*>(surface->pixels),
                         unsigned(surface->w), unsigned(surface->h), 32, surface->pitch);
        if (image == nullptr) return false;
    }
    // Xlib takes the bits per pixel from the display's format for the depth. A display that stores
    // depth 16 in 16 bits would misread the surface's four-byte pixels, so the caller gets false.
    if (image->bits_per_pixel != 32) return false;
    XPutImage(sending.display, sdl.x11.window, sending.context, image, rect.x, rect.y, rect.x,
              rect.y, unsigned(rect.w), unsigned(rect.h));
    // Written out, the request holds its own copy of the pixels.
    XFlush(sending.display);
    // Flushing hands the request to the connection but does not tell when the server has handled
    // it; this flag makes waitForSends find out.
    sending.sentSinceWait = true;
    return true;
}

void waitForSends() {
    auto& sending = sdl.x11.sending;
    if (!sending.sentSinceWait) return;
    // XSync waits for a reply, which the server gives after the earlier requests on this
    // connection. With nothing sent since the last wait, the round trip is spared.
    XSync(sending.display, False);
    sending.sentSinceWait = false;
}
