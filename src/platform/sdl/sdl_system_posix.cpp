/*
 * Answers the system questions with POSIX calls. The pictures folder is the first existing
 * directory among three candidates: the environment variable, the entry in the user-dirs file, and
 * Pictures under the home folder. The sound library's messages are silenced by a handler that does
 * nothing, installed only if the function that sets it is already loaded in the process.
 */
#include "platform/sdl/sdl_system.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// XDG_PICTURES_DIR from the user-dirs file: a line XDG_PICTURES_DIR="$HOME/Pictures".
std::string picturesFromUserDirs(const std::string& home) {
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=";
    for (std::string line; std::getline(file, line);) {
        // A line commented out with a leading # does not start with the key, so it is passed over.
        if (!line.starts_with(key)) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home /home/u, "$HOME/Pictures" becomes /home/u/Pictures: substr(5) drops the five
        // characters of $HOME and keeps the slash.
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        return value;
    }
    return {};
}

// ALSA reports each failed open on standard error, several lines a time.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void useStartingConsole() {}

fs::path picturesFolder() {
    const std::string home = environment("HOME");
    for (const fs::path& candidate :
         {fs::path(environment("XDG_PICTURES_DIR")), fs::path(picturesFromUserDirs(home)),
          home.empty() ? fs::path() : fs::path(home) / "Pictures"}) {
        // With an error code passed in, an unreadable candidate counts as no directory instead of
        // throwing.
        std::error_code error;
        if (!candidate.empty() && fs::is_directory(candidate, error)) return candidate;
    }
    return {};
}

std::FILE* createNewFile(const fs::path& path) {
    // The x makes the open fail on an existing file, so nothing is overwritten.
    return std::fopen(path.c_str(), "wbx");
}

std::tm localTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

void quietenSoundLibrary() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // Through dlsym: SDL brings ALSA in when its build has it, and then only.
    if (void* set = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))
        reinterpret_cast<SetHandler>(set)(ignoreAlsaMessage);
}
