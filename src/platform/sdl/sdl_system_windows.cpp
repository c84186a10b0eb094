/*
 * Answers the system questions with the Windows API and the C runtime. The console routine reopens
 * just the standard streams that lead nowhere, and only after the starter's console could be
 * attached. Files are made through a descriptor, since that open takes both a wide name and the
 * demand that the file be new.
 */
#include "platform/sdl/sdl_system.h"

// clang-format off
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <sys/stat.h>
// clang-format on

namespace {

bool isUsable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void useStartingConsole() {
    // Both streams are examined before attaching, because a console attached later may change the
    // standard handles.
    const bool outputSent = isUsable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool errorsSent = isUsable(GetStdHandle(STD_ERROR_HANDLE));
    if (outputSent && errorsSent) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    SetConsoleOutputCP(CP_UTF8);
    if (!outputSent && std::freopen("CONOUT$", "w", stdout) != nullptr)
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    if (!errorsSent && std::freopen("CONOUT$", "w", stderr) != nullptr)
        std::setvbuf(stderr, nullptr, _IONBF, 0);
}

std::filesystem::path picturesFolder() {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &folder)))
        path = folder;
    // Needed on failure too; a null pointer is accepted.
    CoTaskMemFree(folder);
    return path;
}

std::FILE* createNewFile(const std::filesystem::path& path) {
    const int descriptor =
        _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) return nullptr;
    std::FILE* file = _fdopen(descriptor, "wb");
    // Only a successful _fdopen takes over the descriptor, so on failure it is closed here.
    if (file == nullptr) _close(descriptor);
    return file;
}

std::tm localTime(std::time_t time) {
    std::tm local{};
    localtime_s(&local, &time);
    return local;
}

// SDL's Windows sound drivers print nothing.
void quietenSoundLibrary() {}
