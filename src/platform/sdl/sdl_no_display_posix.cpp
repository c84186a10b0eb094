#include "platform/sdl/sdl_no_display.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What SDL's start takes beside the descriptors open before it: the start's copy of standard
// error, and SDL's two connections to an X display (under `ulimit -n 5` the start fails, under
// 6 it opens the window).
constexpr int startDescriptors = 3;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool descriptorsFree(int wanted) {
    std::vector<int> taken;
    bool exhausted = false;
    while (int(taken.size()) < wanted) {
        const int descriptor = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (descriptor < 0) {
            exhausted = errno == EMFILE || errno == ENFILE;
            break;
        }
        taken.push_back(descriptor);
    }
    for (const int descriptor : taken)
        close(descriptor);
    return !exhausted;
}

std::string descriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return "";
    return " (ulimit -n " + std::to_string(limit.rlim_cur) + ")";
}

// 0 when something listens on the local socket, else why not (an errno).
int connectError(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;  // an abstract name begins with a zero byte
    if (offset + path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return errno;
    const int error =
        connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
    close(socket);
    return error;
}

// Runs of white space as one space, none at the ends: what a server said, on our one line.
std::string oneLine(std::string_view text) {
    std::string line;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    if (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The local socket of an X display name ([protocol/][host]:number[.screen], or a socket's path
// before the colon); empty for a display on another host.
std::string localXSocket(const std::string& name) {
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos) return "";
    if (name.front() == '/') return name.substr(0, colon);
    std::string host = name.substr(0, colon);
    const std::size_t slash = host.find('/');
    const std::string protocol = slash == std::string::npos ? "" : host.substr(0, slash);
    if (slash != std::string::npos) host = host.substr(slash + 1);
    if (!(host.empty() || host == "unix" || protocol == "unix")) return "";
    const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    return "/tmp/.X11-unix/X" + number;
}

std::string whyNoX(std::string_view serverSaid) {
    const std::string name = environment("DISPLAY");
    if (name.empty()) return "DISPLAY is not set";
    if (!oneLine(serverSaid).empty())
        return "the X display " + name + " refused the connection: " + oneLine(serverSaid);
    const std::string socket = localXSocket(name);
    if (socket.empty()) return "cannot reach the X display " + name + " (" + SDL_GetError() + ")";
    // Xlib tries the abstract name first, then the file.
    const int error = connectError(socket, true) == 0 ? 0 : connectError(socket, false);
    if (error != 0)
        return "nothing answers at the X display " + name + " (" + std::strerror(error) + ")";
    return "the X display " + name + " cannot be used (" + SDL_GetError() + ")";
}

std::string whyNoWayland() {
    std::string name = environment("WAYLAND_DISPLAY");
    if (name.empty()) name = "wayland-0";
    std::string path = name;
    if (name.front() != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) return "no Wayland display: XDG_RUNTIME_DIR is not set";
        path = runtime + "/" + name;
    }
    const int error = connectError(path, false);
    if (error != 0)
        return "no Wayland compositor answers at " + path + " (" + std::strerror(error) + ")";
    return "the Wayland compositor at " + path + " cannot be used (" + SDL_GetError() + ")";
}

// The drivers SDL tried: those named, else the displays the environment names.
std::vector<std::string> driversTried() {
    std::vector<std::string> drivers;
    const std::string named = environment("SDL_VIDEODRIVER");
    for (std::size_t start = 0; start < named.size();) {
        const std::size_t end = std::min(named.find(',', start), named.size());
        if (end > start) drivers.push_back(named.substr(start, end - start));
        start = end + 1;
    }
    if (!named.empty()) return drivers;
    if (std::getenv("WAYLAND_DISPLAY") != nullptr) drivers.emplace_back("wayland");
    if (std::getenv("DISPLAY") != nullptr) drivers.emplace_back("x11");
    return drivers;
}

}  // namespace

bool startDescriptorsFree() {
    return descriptorsFree(startDescriptors);
}

std::string whyNoDisplay(std::string_view serverSaid) {
    const std::vector<std::string> drivers = driversTried();
    if (drivers.empty()) return "no display is available (set DISPLAY or WAYLAND_DISPLAY)";
    if (!startDescriptorsFree()) return "too few file descriptors are free" + descriptorLimit();
    std::string reasons;
    for (const std::string& driver : drivers) {
        if (!reasons.empty()) reasons += "; ";
        if (driver == "x11")
            reasons += whyNoX(serverSaid);
        else if (driver == "wayland")
            reasons += whyNoWayland();
        else
            reasons += driver + ": " + SDL_GetError();
    }
    return reasons;
}
