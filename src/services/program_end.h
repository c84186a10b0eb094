// Ending the program: nothing more is drawn, printed or played, and the exit status is 0.
#pragma once

[[noreturn]] void endProgram();
