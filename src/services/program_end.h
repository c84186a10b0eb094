// Ending the program: nothing more is drawn, printed or played, and the exit status is 0.
#pragma once

#include "platform/machine.h"

namespace services {

[[noreturn]] inline void endProgram() {
    machine::exitProgram();
}

}  // namespace services
