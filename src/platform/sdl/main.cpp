/*
 * Hands the whole run to runSdlMachine, whose result becomes the exit status.
 */
#include "platform/sdl/sdl_machine.h"

int main() {
    return runSdlMachine();
}
