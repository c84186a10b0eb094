// Runs the program, or a part of it, on a fresh virtual machine.
#pragma once

#include <functional>
#include <string>

#include "platform/virtual/virtual_machine.h"

enum class RunEnd { programEnded, scriptEnded, failed };

struct RunResult {
    RunEnd end;
    std::string failure;  // the message when the program stopped on a programming error
};

// Fresh machine and services at the given time of day; the program state back to start.
void freshProgram(double timeOfDaySeconds = 43200);
// Runs the routine until it returns or the program ends; returns how it ended.
RunResult runRoutine(const std::function<void()>& routine);
// The whole program from its entry.
RunResult runProgram();
// The program from the image loop on, with the screen open and the defaults set.
RunResult runImageLoop();

// The colour numbers on the screen now, 640 × 480.
std::string screenSnapshot();
int countPixels(int colour);
