// Where the systems differ below the SDL machine's rooms: the console, files and folders, the
// local time, the sound library's messages. One file each, sdl_system_posix.cpp and
// sdl_system_windows.cpp, gives the same routines.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>

// A windowed program on Windows starts without a console: its --help, --version and failures
// go to the console of the program that started it, when there is one (cmd, PowerShell), in
// UTF-8; a stream that the starter sent to a file or a pipe stays there. Elsewhere the program
// has its terminal already. Called first in main.
void useStartingConsole();

// The user's pictures folder as the system knows it (FOLDERID_Pictures on Windows, wherever
// the user moved it; XDG_PICTURES_DIR, the user-dirs file or ~/Pictures elsewhere); empty when
// there is none.
std::filesystem::path picturesFolder();

// A new file to write bytes to; null when it exists already or cannot be made, errno saying
// why. The name is Unicode on Windows, whatever the code page is.
std::FILE* createNewFile(const std::filesystem::path& path);

// The local time of a moment.
std::tm localTime(std::time_t time);

// Keeps the sound library's own failure messages off standard error: without a sound card
// every note would add some (ALSA's). The program is silent then and says nothing.
void quietenSoundLibrary();
