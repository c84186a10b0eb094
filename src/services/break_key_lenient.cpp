/*
 * Ends the program on a break without printing anything first.
 */
#include "platform/machine.h"
#include "services/break_key.h"

void handleBreakKey() {
    machine::endProgram();
}
