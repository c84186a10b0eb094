#include "platform/sdl/sdl_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr const char* busVariable = "DBUS_SESSION_BUS_ADDRESS";

bool isExecutable(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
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

}  // namespace

bool skipUnreachableSessionBus() {
    if (std::getenv(busVariable) != nullptr || userBusListens() || dbusLaunchInstalled())
        return false;
    // An address of a kind libdbus does not know: it fails at once, and SDL goes on without.
    return setenv(busVariable, "disabled:", 0) == 0;
}

void restoreSessionBusLookup() {
    unsetenv(busVariable);
}
