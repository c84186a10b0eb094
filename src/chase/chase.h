// The routines of the chase demonstration.
#pragma once

#include <string>

// The program's entry: the intro, the defaults and the image loop.
[[noreturn]] void programMain();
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
