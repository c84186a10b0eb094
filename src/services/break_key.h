// What the break combination (Ctrl+Break) does; each profile has its own.
#pragma once

[[noreturn]] void handleBreakKey();
