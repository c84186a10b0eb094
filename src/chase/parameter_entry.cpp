// ENTER after an image: new ring points, trace points and alpha, each asked until it is in range.
#include <cmath>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "services/number_prompt.h"
#include "services/screen.h"
#include "services/tone_player.h"
#include "texts/message_table.h"

void enterParameters() {
    const MessageTable& texts = messages();
    // Every attempt, the first one included, starts on a cleared screen with the beep.
    do {
        clearScreen();
        playNotes(beepNotes);
        state.ringPoints = inputNumber(texts.ringPointsPrompt);
        if (state.ringPoints == 0) state.ringPoints = 10;
    } while (!(state.ringPoints >= 3 && state.ringPoints <= 100));
    createRingArrays();
    // The next image starts a new ring even when retracing: the saved one has the old size.
    state.retracePhase = 1;

    for (;;) {
        state.tracePoints = inputNumber(texts.tracePointsPrompt);
        if (state.tracePoints == 0) state.tracePoints = 1000;
        if (state.tracePoints >= 100 && state.tracePoints <= 10000) break;
        playNotes(beepNotes);
    }
    const Extended ringPoints = state.ringPoints;
    state.tracePoints = static_cast<float>(std::floor(state.tracePoints / ringPoints) * ringPoints);

    for (;;) {
        state.alpha = inputNumber(texts.alphaPrompt);
        if (state.alpha == 0) state.alpha = 0.95f;
        if (state.alpha > 0 && state.alpha < 1) break;
        playNotes(beepNotes);
    }
    clearScreen();
}
