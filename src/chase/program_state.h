// The program's one global state record: parameters, display flags and the ring arrays.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "texts/message_table.h"

// Every value is a float. An expression is evaluated with a 64-bit mantissa, each operation
// rounded to nearest even, and rounded to float once when stored: services/extended.h gives
// those results on every target.
namespace chase {

// A flag holds 0 (off) or 1 (on); it is tested against 1 and toggled to |1 - value|.
struct ProgramState {
    const texts::MessageTable* texts = nullptr;  // the edition's, for the whole run
    float ringPoints = 0;
    float tracePoints = 0;
    float alpha = 0;
    float showInitialRing = 0;
    float showRings = 0;
    float showChasePaths = 0;
    float showFinalRing = 0;
    float retraceRing = 0;
    float retracePhase = 0;
    float waitAfterImage = 0;
    float drawColour = 0;
    // Indices 0 to ringPoints rounded; index 0 is never used.
    std::vector<float> ringX, ringY, prevRingX, prevRingY, startRingX, startRingY;
};

extern ProgramState state;

inline float toggled(float flag) {
    return std::fabs(1 - flag);
}

// Chase paths are shown exactly when rings are not.
inline void showPathsUnlessRings() {
    state.showChasePaths = toggled(state.showRings);
}

// Array indices, bounds and colours come from single values by rounding, halves to even.
inline std::int64_t wholeNumber(float value) {
#if defined(__x86_64__)
    // One instruction in the current rounding mode, where std::rint without SSE4.1 takes a dozen.
    return _mm_cvtss_si64(_mm_set_ss(value));
#else
    // std::rint is expanded inline where std::llrint is a library call.
    return static_cast<std::int64_t>(std::rint(value));
#endif
}

// Creates the six ring arrays anew for the current ringPoints; their contents are discarded.
void createRingArrays();

}  // namespace chase
