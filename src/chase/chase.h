// The routines of the chase demonstration.
#pragma once

#include <string>

#include "services/profile.h"
#include "texts/message_table.h"

namespace chase {

// What makes one of the four programs: a service profile and an edition's texts.
struct ProgramParts {
    const services::Profile* profile;
    const texts::MessageTable* texts;
};

// Fresh services and program state for these parts: what the program does first.
void startProgram(const ProgramParts& parts);
// The program's entry: the intro, the defaults and the image loop. It never returns.
[[noreturn]] void runProgram(const ProgramParts& parts);

void showIntroScreen();
void startDefaults();
[[noreturn]] void imageLoop();
void runChase();
void enterParameters();

// What handleKey asks of its caller.
enum class KeyOutcome { carryOn, startNextPass };
KeyOutcome handleKey(const std::string& key);

// The steps of one image, in the order runChase uses them.
void makeStartRing();
void drawRing();
void chaseStep();
void drawRetrace();
void drawChasePaths();

}  // namespace chase
