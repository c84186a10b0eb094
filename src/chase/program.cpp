// Program entry, start-up defaults, the image loop and the command keys.
#include <string>

#include "chase/chase.h"
#include "chase/command_keys.h"
#include "chase/program_state.h"
#include "services/clock_random.h"
#include "services/keyboard.h"
#include "services/program_end.h"
#include "services/screen.h"
#include "services/tone_player.h"
#include "texts/message_table.h"

ProgramState state;

namespace {

std::string_view withoutLeadingSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

}  // namespace

void createRingArrays() {
    const auto size = static_cast<std::size_t>(wholeNumber(state.ringPoints) + 1);
    for (auto* array : {&state.ringX, &state.ringY, &state.prevRingX, &state.prevRingY,
                        &state.startRingX, &state.startRingY})
        std::vector<float>(size, 0.0f).swap(*array);
}

void startDefaults() {
    state.ringPoints = 10;
    state.tracePoints = 1000;
    state.alpha = 0.95f;
    state.showInitialRing = 1;
    state.showRings = 1;
    state.showFinalRing = 1;
    state.showChasePaths = 1 - state.showRings;
    state.retraceRing = 0;
    createRingArrays();
}

KeyOutcome handleKey(const std::string& key) {
    if (key.empty()) return KeyOutcome::carryOn;
    if (key == escKey) endProgram();
    if (key == enterKey) {
        enterParameters();
        return KeyOutcome::startNextPass;
    }
    if (key == spaceKey) {
        state.waitAfterImage = toggled(state.waitAfterImage);
    } else if (key == f1Key) {
        state.showInitialRing = toggled(state.showInitialRing);
    } else if (key == f2Key) {
        state.showRings = toggled(state.showRings);
        state.showChasePaths = toggled(state.showRings);
    } else if (key == f3Key) {
        state.showFinalRing = toggled(state.showFinalRing);
    } else if (key == f4Key) {
        state.retraceRing = toggled(state.retraceRing);
    } else if (state.waitAfterImage != 1) {
        state.waitAfterImage = 1;
    }
    return KeyOutcome::carryOn;
}

void imageLoop() {
    for (;;) {
        setTextColour(15);
        seedRandom(secondsSinceMidnight());
        runChase();
        if (state.waitAfterImage != 1) {
            waitKeyOrTimeout(1);
        } else {
            playNotes(beepNotes);
            waitKeyOrTimeout(0);
            if (handleKey(pollKey()) == KeyOutcome::startNextPass) continue;
        }
        handleKey(pollKey());
    }
}

void programMain() {
    setScreenTitle(withoutLeadingSpaces(messages().titleLine));
    showIntroScreen();
    startDefaults();
    imageLoop();
}
