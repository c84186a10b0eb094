/*
 * Defines the shared state record and replaces its six ring arrays together whenever the ring size
 * changes.
 */
#include "chase/program_state.h"

namespace chase {

ProgramState state;

void createRingArrays() {
    // One element more than the points: 10 points give size 11, so index 10 is valid.
    const auto size = static_cast<std::size_t>(wholeNumber(state.ringPoints) + 1);
    for (auto* array : {&state.ringX, &state.ringY, &state.prevRingX, &state.prevRingY,
                        &state.startRingX, &state.startRingY})
        std::vector<float>(size, 0.0f).swap(*array);
}

}  // namespace chase
