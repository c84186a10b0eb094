"""What the end-to-end tests do to a display as an X client of their own, through libX11 and
libXtst: keys pressed at a known moment, the messages a window manager or another client sends,
a window destroyed, and a window of the test's own to ask the window manager about."""

import ctypes

CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]


def _libraries():
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    for name, result, arguments in [
        ("XOpenDisplay", ctypes.c_void_p, [ctypes.c_char_p]),
        ("XDefaultRootWindow", ctypes.c_ulong, [ctypes.c_void_p]),
        ("XInternAtom", ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
        ("XStringToKeysym", ctypes.c_ulong, [ctypes.c_char_p]),
        ("XKeysymToKeycode", ctypes.c_ubyte, [ctypes.c_void_p, ctypes.c_ulong]),
        ("XCreateSimpleWindow", ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                                 ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                                 ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]),
        ("XDestroyWindow", ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong]),
        ("XSendEvent", ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(XEvent)]),
        ("XFlush", ctypes.c_int, [ctypes.c_void_p]),
        ("XSync", ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
        ("XCloseDisplay", ctypes.c_int, [ctypes.c_void_p]),
    ]:
        function = getattr(x11, name)
        function.restype, function.argtypes = result, arguments
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return x11, xtst


class Connection:
    """A connection to the display of its own; a context manager that closes it."""

    def __init__(self, display):
        self.x11, self.xtst = _libraries()
        self.connection = self.x11.XOpenDisplay(display.name.encode())
        assert self.connection, f"cannot reach the X server {display.name}"
        self.root = self.x11.XDefaultRootWindow(self.connection)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.connection:
            self.x11.XCloseDisplay(self.connection)
            self.connection = None

    def atom(self, name):
        return self.x11.XInternAtom(self.connection, name.encode(), 0)

    def press(self, *names):
        """Holds the keys down in order and lets them go, through XTest, without xdotool's start
        in between; returns once the server has them."""
        codes = [self.x11.XKeysymToKeycode(self.connection, self.x11.XStringToKeysym(n.encode()))
                 for n in names]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.connection, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.connection, code, 0, 0)
        self.x11.XFlush(self.connection)

    def send_message(self, window, message_type, data, to=None, mask=0):
        """A client message about window, to the window itself or (to) another, such as the root."""
        event = XEvent()
        event.message.type = CLIENT_MESSAGE
        event.message.window = window
        event.message.message_type = self.atom(message_type)
        event.message.format = 32
        for i, value in enumerate(data):
            event.message.data[i] = value
        self.x11.XSendEvent(self.connection, window if to is None else to, 0, mask,
                            ctypes.byref(event))
        self.x11.XFlush(self.connection)

    def close_button(self, window):
        """What a window manager sends when the user closes the window: WM_DELETE_WINDOW."""
        self.send_message(window, "WM_PROTOCOLS", [self.atom("WM_DELETE_WINDOW")])

    def ask_frame_extents(self, window):
        """Asks the window manager, through the root, what decorations it would put round the
        window; it answers by setting _NET_FRAME_EXTENTS on it."""
        self.send_message(window, "_NET_REQUEST_FRAME_EXTENTS", [], to=self.root,
                          mask=SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK)

    def create_window(self):
        """A small window of this connection's, never mapped."""
        window = self.x11.XCreateSimpleWindow(self.connection, self.root, 0, 0, 16, 16, 0, 0, 0)
        self.x11.XSync(self.connection, 0)
        return window

    def destroy(self, window):
        """What another client can do to any window: XDestroyWindow."""
        self.x11.XDestroyWindow(self.connection, window)
        self.x11.XSync(self.connection, 0)
