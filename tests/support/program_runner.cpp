#include "program_runner.h"

#include <algorithm>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "platform/machine.h"
#include "services/clock_random.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/tone_player.h"

void freshProgram(double timeOfDaySeconds) {
    virtual_machine::reset(timeOfDaySeconds);
    resetScreenState();
    resetKeyboard();
    resetRandom();
    resetTonePlayer();
    state = ProgramState{};
}

RunResult runRoutine(const std::function<void()>& routine) {
    try {
        routine();
    } catch (const virtual_machine::ProgramEnded&) {
        return {RunEnd::programEnded, {}};
    } catch (const virtual_machine::ScriptEnded&) {
        return {RunEnd::scriptEnded, {}};
    } catch (const virtual_machine::ProgramFailed& failure) {
        return {RunEnd::failed, failure.message};
    }
    return {RunEnd::scriptEnded, {}};
}

RunResult runProgram() {
    return runRoutine([] { programMain(); });
}

RunResult runImageLoop() {
    return runRoutine([] {
        openScreen();
        startDefaults();
        imageLoop();
    });
}

std::string screenSnapshot() {
    const std::uint8_t* pixels = virtual_machine::pixels();
    return std::string(pixels, pixels + machine::screenWidth * machine::screenHeight);
}

int countPixels(int colour) {
    const std::uint8_t* pixels = virtual_machine::pixels();
    return int(std::count(pixels, pixels + machine::screenWidth * machine::screenHeight,
                          std::uint8_t(colour)));
}
