// Program entry, start-up defaults, the image loop and the command keys.
#include <string>

#include "chase/chase.h"
#include "chase/parameters.h"
#include "chase/program_state.h"
#include "chase/tunes.h"
#include "services/clock_random.h"
#include "services/context.h"
#include "services/keyboard.h"
#include "services/program_end.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace chase {

namespace {

// Returns a view into text with its leading spaces cut off. Text that is empty or all spaces gives
// an empty view, because substr(npos) would throw out_of_range.
std::string_view withoutLeadingSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

}  // namespace

void startProgram(const ProgramParts& parts) {
    services::startServices(*parts.profile);
    // The reset comes before the texts are set, since a fresh ProgramState has a null texts
    // pointer and zeros in all flags and parameters.
    state = ProgramState{};
    state.texts = parts.texts;
    console::setScreenTitle(withoutLeadingSpaces(parts.texts->titleLine));
}

void runProgram(const ProgramParts& parts) {
    startProgram(parts);
    showIntroScreen();
    startDefaults();
    imageLoop();
}

void startDefaults() {
    state.ringPoints = ringPointsRule.defaultValue;
    state.tracePoints = tracePointsRule.defaultValue;
    state.alpha = alphaRule.defaultValue;
    state.showInitialRing = 1;
    state.showRings = 1;
    state.showFinalRing = 1;
    // Reads showRings, so it follows that assignment: 1 there gives showChasePaths 0.
    showPathsUnlessRings();
    state.retraceRing = 0;
    // Takes its size from ringPoints, which must already be set.
    createRingArrays();
}

// Applies one key to the state. Only ENTER gives startNextPass; ESC goes to endProgram, and an
// empty string (no key) changes nothing.
KeyOutcome handleKey(const std::string& key) {
    if (key.empty()) return KeyOutcome::carryOn;
    if (key == keys::escape) services::endProgram();
    if (key == keys::enter) {
        enterParameters();
        return KeyOutcome::startNextPass;
    }
    if (key == keys::space) {
        state.waitAfterImage = toggled(state.waitAfterImage);
    } else if (key == keys::f1) {
        state.showInitialRing = toggled(state.showInitialRing);
    } else if (key == keys::f2) {
        state.showRings = toggled(state.showRings);
        showPathsUnlessRings();
    } else if (key == keys::f3) {
        state.showFinalRing = toggled(state.showFinalRing);
    } else if (key == keys::f4) {
        state.retraceRing = toggled(state.retraceRing);
    } else if (state.waitAfterImage != 1) {
        // Any other key can only turn the wait on; turning it off takes SPACE.
        state.waitAfterImage = 1;
    }
    return KeyOutcome::carryOn;
}

void imageLoop() {
    for (;;) {
        console::setTextColour(15);
        services::seedRandom(services::secondsSinceMidnight());
        runChase();
        if (state.waitAfterImage != 1) {
            console::waitKeyOrTimeout(1);
        } else {
            sound::playNotes(beepTune);
            console::waitKeyOrTimeout(0);
            // After ENTER the pass ends here, so the second poll below is skipped and the next
            // image uses the new parameters at once.
            if (handleKey(console::pollKey()) == KeyOutcome::startNextPass) continue;
        }
        // The outcome can be ignored: the loop starts its next pass either way.
        handleKey(console::pollKey());
    }
}

}  // namespace chase
