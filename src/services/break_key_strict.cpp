/*
 * Prints a notice on a break, then ends the program.
 */
#include "platform/machine.h"
#include "services/break_key.h"
#include "services/screen.h"

void handleBreakKey() {
    printText("*Break*");
    machine::endProgram();
}
