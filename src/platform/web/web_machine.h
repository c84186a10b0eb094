// The browser machine: the logic runs on the page's one thread under Asyncify, and every wait
// gives the page back to the browser until a timer or a key resumes it.
#pragma once

// The program's logic; it never returns, and ends the program through the machine.
using ProgramEntry = void (*)();

// Runs the program until its first wait, then returns to the browser, which drives the rest.
void runWebMachine(ProgramEntry programEntry);
