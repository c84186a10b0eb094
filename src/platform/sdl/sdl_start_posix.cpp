#include "platform/sdl/sdl_start.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/sdl/sdl_no_display.h"
#include "platform/sdl/sdl_record.h"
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
// nobody else may write; it renews a cache older than a day or than the Compose file. The
// folder, or empty where none is set.
std::string cacheComposeTable() {
    const char* home = std::getenv("HOME");
    if (geteuid() == 0 || std::getenv(composeCacheVariable) != nullptr || home == nullptr ||
        *home == '\0' || isDirectory("/var/cache/libx11/compose") ||
        isDirectory(std::string(home) + "/.compose-cache"))
        return "";
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const std::string cache = cacheHome != nullptr && *cacheHome == '/'
                                  ? std::string(cacheHome)
                                  : std::string(home) + "/.cache";
    const std::string ours = cache + "/velmora";
    const std::string compose = ours + "/compose";
    for (const std::string& directory : {cache, ours, compose})
        if (mkdir(directory.c_str(), 0700) != 0 && !isDirectory(directory)) return "";
    return setenv(composeCacheVariable, compose.c_str(), 0) == 0 ? compose : "";
}

// Xlib never mends a cache that it finds broken (empty, or cut short by a full disk): it says
// so at every start and keeps it. Ours is emptied instead, without a word, and Xlib makes the
// cache anew at the next start.
std::string mendComposeCache(const std::string& said, const std::string& folder) {
    if (folder.empty()) return said;
    std::string kept;
    bool broken = false;
    for (std::size_t start = 0; start < said.size();) {
        const std::size_t end = std::min(said.find('\n', start), said.size() - 1);
        const std::string_view line = std::string_view(said).substr(start, end + 1 - start);
        const bool aboutCache = line.starts_with("Ignoring broken XimCache") ||
                                line.starts_with("Filename hash clash") ||
                                line.starts_with("Enoding hash clash");
        broken = broken || aboutCache;
        if (!aboutCache) kept += line;
        start = end + 1;
    }
    std::error_code error;
    if (broken)
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            std::filesystem::remove(entry.path(), error);
    return kept;
}

struct StartEnvironment {
    bool busSkipped = false;
    std::string composeCache;
};

StartEnvironment prepareStartEnvironment() {
    StartEnvironment set;
    set.busSkipped = skipUnreachableSessionBus();
    set.composeCache = cacheComposeTable();
    return set;
}

void restoreStartEnvironment(const StartEnvironment& set) {
    if (set.busSkipped) unsetenv(busVariable);
    if (!set.composeCache.empty()) unsetenv(composeCacheVariable);
}

// While SDL starts, what the libraries write on standard error (Xlib, libwayland: a refusing
// display's reason, a warning) goes to a file in memory, so that a failed start says one line
// of ours; the ending's lines go to the real standard error meanwhile. The copy of the real
// one, or -1 where nothing is caught.
int catchStandardError() {
    const int memory = memfd_create("velmora-start", MFD_CLOEXEC);
    if (memory < 0) return -1;
    const int real = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const bool caught = real >= 0 && dup2(memory, STDERR_FILENO) >= 0;
    close(memory);
    if (!caught) {
        if (real >= 0) close(real);
        return -1;
    }
    sdl.ending.failureOutput.store(real);
    return real;
}

// Puts the real standard error back; what was written meanwhile.
std::string releaseStandardError(int real) {
    if (real < 0) return "";
    std::string said;
    char buffer[4096];
    lseek(STDERR_FILENO, 0, SEEK_SET);
    for (ssize_t n = 0; (n = read(STDERR_FILENO, buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(n));
    dup2(real, STDERR_FILENO);
    sdl.ending.failureOutput.store(STDERR_FILENO);
    close(real);
    return said;
}

}  // namespace

void openStandardDescriptors() {
    // open() takes the lowest free descriptor: the closed one.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
}

bool startVideo() {
    const bool displayNamed = std::getenv("DISPLAY") != nullptr ||
                              std::getenv("WAYLAND_DISPLAY") != nullptr ||
                              std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (displayNamed && !startDescriptorsFree()) {
        std::fprintf(stderr, "velmora: cannot open a window: %s\n", whyNoDisplay("").c_str());
        return false;
    }
    // On X alone, asking Wayland first only adds a message of its own on standard error.
    if (std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const StartEnvironment startEnvironment =
        displayNamed ? prepareStartEnvironment() : StartEnvironment{};
    // From its first connection on, a display lost or refusing a request ends the program
    // through the ending, not in Xlib.
    endOnDisplayErrors();
    const int realStandardError = displayNamed ? catchStandardError() : -1;
    const bool initialised = displayNamed && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    const std::string said =
        mendComposeCache(releaseStandardError(realStandardError), startEnvironment.composeCache);
    restoreStartEnvironment(startEnvironment);
    // Without a display SDL falls back to drawing off the screen, which nobody would see;
    // that is only wanted when asked for by name.
    const char* driver = initialised ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool offScreen = driver != nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr &&
                           (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    if (!initialised || offScreen) {
        std::fprintf(stderr, "velmora: cannot open a window: %s\n", whyNoDisplay(said).c_str());
        return false;
    }
    // What the libraries say of a start that went well is theirs to say.
    std::fputs(said.c_str(), stderr);
    // SDL put its own handler of refused requests before ours.
    if (std::string(driver) == "x11") endOnDisplayErrors();
    return true;
}
