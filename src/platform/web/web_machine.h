// The browser machine: the logic runs on the page's one thread under Asyncify, and every wait
// gives the page back to the browser until a timer or a key resumes it.
#pragma once

#include "platform/machine.h"

// Runs the program until its first wait, then returns to the browser, which drives the rest.
void runWebMachine(machine::ProgramEntry programEntry);
