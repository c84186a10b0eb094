/*
 * Gives callers a global endProgram that hands straight over to the machine layer.
 */
#include "services/program_end.h"

#include "platform/machine.h"

void endProgram() {
    machine::endProgram();
}
