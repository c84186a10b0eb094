// What the SDL machine does on Windows itself, where Windows differs from the other systems.
// Only a Windows build has this file, as only a build with X has the X11 pieces.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>

// A windowed program starts without a console: its --help, --version and failures go to the
// console of the program that started it, when there is one (cmd, PowerShell), in UTF-8. A
// stream that the starter sent to a file or a pipe stays there.
void useStartingConsole();

// Ctrl+C and Ctrl+Break in that console, and the console closed, end the program as ESC does:
// the first asks for the end, one more while ending ends the process at once. When the console
// closes, Windows ends the process as soon as the handler returns, so the handler waits there
// for the ending path instead.
void watchConsoleControl(void (*askForEnd)(), void (*endAtOnce)());

// The user's pictures folder as Windows knows it (FOLDERID_Pictures, wherever the user moved
// it); empty when there is none.
std::filesystem::path knownPicturesFolder();

// A new file to write bytes to; null when it exists already or cannot be made, errno saying
// why. The name is Unicode, whatever the code page is.
std::FILE* createNewFile(const std::filesystem::path& path);

// The local time, as localtime_r gives it elsewhere.
std::tm localTime(std::time_t time);
