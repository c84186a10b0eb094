#include "platform/sdl/sdl_start.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sdl/sdl_x11.h"

namespace {

constexpr const char* busVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* composeCacheVariable = "XCOMPOSECACHE";

bool isExecutable(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Where libdbus looks for it: its own directory first, then PATH.
bool dbusLaunchInstalled() {
    if (isExecutable("/usr/bin/dbus-launch")) return true;
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const auto end = rest.find(':');
        const std::string_view directory = rest.substr(0, end);
        if (!directory.empty() && isExecutable(std::string(directory) + "/dbus-launch"))
            return true;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return false;
}

bool userBusListens() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    return runtime != nullptr && *runtime != '\0' &&
           stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool skipUnreachableSessionBus() {
    if (std::getenv(busVariable) != nullptr || userBusListens() || dbusLaunchInstalled())
        return false;
    // An address of a kind libdbus does not know: it fails at once, and SDL goes on without.
    return setenv(busVariable, "disabled:", 0) == 0;
}

// Xlib keeps the cache for a user of their own only (not root), in a directory of theirs that
// nobody else may write; it renews a cache older than a day or than the Compose file.
bool cacheComposeTable() {
    const char* home = std::getenv("HOME");
    if (geteuid() == 0 || std::getenv(composeCacheVariable) != nullptr || home == nullptr ||
        *home == '\0' || isDirectory("/var/cache/libx11/compose") ||
        isDirectory(std::string(home) + "/.compose-cache"))
        return false;
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const std::string cache = cacheHome != nullptr && *cacheHome == '/'
                                  ? std::string(cacheHome)
                                  : std::string(home) + "/.cache";
    const std::string ours = cache + "/velmora";
    const std::string compose = ours + "/compose";
    for (const std::string& directory : {cache, ours, compose})
        if (mkdir(directory.c_str(), 0700) != 0 && !isDirectory(directory)) return false;
    return setenv(composeCacheVariable, compose.c_str(), 0) == 0;
}

struct StartEnvironment {
    bool busSkipped = false;
    bool composeCacheSet = false;
};

StartEnvironment prepareStartEnvironment() {
    StartEnvironment set;
    set.busSkipped = skipUnreachableSessionBus();
    set.composeCacheSet = cacheComposeTable();
    return set;
}

void restoreStartEnvironment(const StartEnvironment& set) {
    if (set.busSkipped) unsetenv(busVariable);
    if (set.composeCacheSet) unsetenv(composeCacheVariable);
}

}  // namespace

bool startVideo() {
    const bool displayNamed = std::getenv("DISPLAY") != nullptr ||
                              std::getenv("WAYLAND_DISPLAY") != nullptr ||
                              std::getenv("SDL_VIDEODRIVER") != nullptr;
    // On X alone, asking Wayland first only adds a message of its own on standard error.
    if (std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const StartEnvironment startEnvironment =
        displayNamed ? prepareStartEnvironment() : StartEnvironment{};
    const bool initialised = displayNamed && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    restoreStartEnvironment(startEnvironment);
    // Without a display SDL falls back to drawing off the screen, which nobody would see;
    // that is only wanted when asked for by name.
    const char* driver = initialised ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool offScreen = driver != nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr &&
                           (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    if (!initialised || offScreen) {
        std::fprintf(
            stderr, "velmora: cannot open a window: no display is available (%s)\n",
            initialised || !displayNamed ? "set DISPLAY or WAYLAND_DISPLAY" : SDL_GetError());
        return false;
    }
    if (std::string(driver) == "x11") endOnDisplayErrors();
    return true;
}
