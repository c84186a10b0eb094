// One image of the pursuit problem: a ring whose points each chase the next one.
#include "chase/chase.h"
#include "chase/program_state.h"
#include "services/clock_random.h"
#include "services/extended.h"
#include "services/screen.h"

namespace chase {

namespace {

// Loops over points run a single counter from 1 while it is not above the limit taken at the
// start; afterwards the counter holds the first whole number above the limit.
template <typename Body>
float forPoints(float limit, Body body) {
    float i = 1;
    for (; i <= limit; i = i + 1)
        body(i);
    return i;
}

// The array index of a single-precision index expression.
inline std::int64_t indexOf(float index) {
    return wholeNumber(index);
}
inline int lineColour() {
    return static_cast<int>(wholeNumber(state.drawColour));
}

void lineBetween(const std::vector<float>& fromX, const std::vector<float>& fromY, float from,
                 const std::vector<float>& toX, const std::vector<float>& toY, float to,
                 int colour) {
    console::drawLine(fromX[indexOf(from)], fromY[indexOf(from)], toX[indexOf(to)],
                      toY[indexOf(to)], colour);
}

// A point of the new ring: alpha of its own place and 1 - alpha of the next one's.
float chased(float own, float next) {
    return extended::chaseMix(state.alpha, own, next);
}

// The step colours run 9, 10, ... 14, 1, 2, ...: a cycle of the colours 1 to 14 after 8.
float nextStepColour(float colour) {
    return static_cast<float>(static_cast<int>(wholeNumber(colour)) % 14 + 1);
}

}  // namespace

void makeStartRing() {
    auto& s = state;
    forPoints(s.ringPoints, [&](float i) {
        const std::int64_t n = indexOf(i);
        if (s.retracePhase == 0) {
            s.ringX[n] = extended::scaledUnit(services::randomUnit(), 640);
            s.startRingX[n] = s.ringX[n];
            s.prevRingX[n] = s.ringX[n];
            s.ringY[n] = extended::scaledUnit(services::randomUnit(), 480);
            s.startRingY[n] = s.ringY[n];
            s.prevRingY[n] = s.ringY[n];
        } else {
            s.ringX[n] = s.startRingX[n];
            s.ringY[n] = s.startRingY[n];
            s.prevRingX[n] = s.ringX[n];
            s.prevRingY[n] = s.ringY[n];
        }
    });
}

void drawRing() {
    auto& s = state;
    const int colour = lineColour();
    const console::LineGroup ring;
    const float last = forPoints(s.ringPoints - 1, [&](float i) {
        lineBetween(s.ringX, s.ringY, i, s.ringX, s.ringY, i + 1, colour);
    });
    lineBetween(s.ringX, s.ringY, last, s.ringX, s.ringY, 1, colour);
}

void chaseStep() {
    auto& s = state;
    forPoints(s.ringPoints - 1, [&](float i) {
        s.ringX[indexOf(i)] = chased(s.prevRingX[indexOf(i)], s.prevRingX[indexOf(i + 1)]);
        s.ringY[indexOf(i)] = chased(s.prevRingY[indexOf(i)], s.prevRingY[indexOf(i + 1)]);
    });
    const std::int64_t last = indexOf(s.ringPoints);
    s.ringX[last] = chased(s.prevRingX[last], s.prevRingX[1]);
    s.ringY[last] = chased(s.prevRingY[last], s.prevRingY[1]);
}

void drawRetrace() {
    auto& s = state;
    const int colour = lineColour();
    const console::LineGroup lines;
    auto threeLines = [&](float i, float next) {
        lineBetween(s.prevRingX, s.prevRingY, i, s.prevRingX, s.prevRingY, next, 0);
        lineBetween(s.ringX, s.ringY, i, s.ringX, s.ringY, next, colour);
        lineBetween(s.prevRingX, s.prevRingY, i, s.ringX, s.ringY, i, colour);
    };
    const float last = forPoints(s.ringPoints - 1, [&](float i) { threeLines(i, i + 1); });
    threeLines(last, 1);
}

void drawChasePaths() {
    auto& s = state;
    const int colour = lineColour();
    const console::LineGroup paths;
    forPoints(s.ringPoints, [&](float i) {
        lineBetween(s.prevRingX, s.prevRingY, i, s.ringX, s.ringY, i, colour);
    });
}

void runChase() {
    auto& s = state;
    if (s.retraceRing != 1) {
        s.retracePhase = 0;
        console::clearScreen();
    } else {
        s.retracePhase = toggled(s.retracePhase);
        if (s.retracePhase == 0) console::clearScreen();
    }
    makeStartRing();
    s.drawColour = 8;
    if (s.showInitialRing == 1) drawRing();
    float stepCounter = 1;
    while (extended::sumIsBelow(stepCounter, s.ringPoints, s.tracePoints)) {
        stepCounter = extended::sumOfSingles(stepCounter, s.ringPoints);
        chaseStep();
        s.drawColour = nextStepColour(s.drawColour);
        if (s.showRings == 1) drawRing();
        if (s.retracePhase == 1) drawRetrace();
        if (s.showChasePaths == 1) drawChasePaths();
        forPoints(s.ringPoints, [&](float i) {
            s.prevRingX[indexOf(i)] = s.ringX[indexOf(i)];
            s.prevRingY[indexOf(i)] = s.ringY[indexOf(i)];
        });
    }
    if (s.showFinalRing == 1) {
        s.drawColour = 12;
        drawRing();
    }
}

}  // namespace chase
