// ENTER after an image: new ring points, trace points and alpha, each asked until it is in range.
#include "chase/chase.h"
#include "chase/parameters.h"
#include "chase/program_state.h"
#include "chase/tunes.h"
#include "services/extended.h"
#include "services/number_prompt.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace chase {

namespace {

// An answer of 0 stands for the default.
float answerOrDefault(std::string_view prompt, const ParameterRule& rule) {
    const float answer = console::inputNumber(prompt);
    return answer == 0 ? rule.defaultValue : answer;
}

}  // namespace

void enterParameters() {
    const texts::MessageTable& texts = *state.texts;
    // Every attempt, the first one included, starts on a cleared screen with the beep.
    do {
        console::clearScreen();
        sound::playNotes(beepTune);
        state.ringPoints = answerOrDefault(texts.ringPointsPrompt, ringPointsRule);
    } while (!ringPointsRule.accepts(state.ringPoints));
    createRingArrays();
    // The next image starts a new ring even when retracing: the saved one has the old size.
    state.retracePhase = 1;

    for (;;) {
        state.tracePoints = answerOrDefault(texts.tracePointsPrompt, tracePointsRule);
        if (tracePointsRule.accepts(state.tracePoints)) break;
        sound::playNotes(beepTune);
    }
    state.tracePoints = extended::wholeMultipleBelow(state.tracePoints, state.ringPoints);

    for (;;) {
        state.alpha = answerOrDefault(texts.alphaPrompt, alphaRule);
        if (alphaRule.accepts(state.alpha)) break;
        sound::playNotes(beepTune);
    }
    console::clearScreen();
}

}  // namespace chase
