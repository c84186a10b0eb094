// One image of the pursuit problem: a ring whose points each chase the next one.
#include "chase/chase.h"
#include "chase/program_state.h"
#include "services/clock_random.h"
#include "services/extended.h"
#include "services/screen.h"

namespace chase {

namespace {

// The array index of a single-precision index expression.
inline std::int64_t indexOf(float index) {
    return wholeNumber(index);
}
inline int lineColour() {
    return static_cast<int>(wholeNumber(state.drawColour));
}

// A value of a loop's counter as array indices: of it and of it plus 1.
struct Point {
    std::int64_t index, next;
};

// Loops over points run a single counter from 1 while it is not above the limit taken at the
// start; afterwards the counter holds the first whole number above the limit. Below 2^24 each
// of its values is a whole number that a float holds exactly, as is each plus 1, and is its
// own index: an integer counts in its place.
bool countsInIntegers(float limit) {
    return limit < 0x1p24f;
}
std::int64_t lastPoint(float limit) {
    return limit >= 1 ? static_cast<std::int64_t>(limit) : 0;
}

template <typename Body>
float forPoints(float limit, Body body) {
    if (countsInIntegers(limit)) {
        const std::int64_t last = lastPoint(limit);
        for (std::int64_t n = 1; n <= last; ++n)
            body(Point{n, n + 1});
        return static_cast<float>(last + 1);
    }
    float i = 1;
    for (; i <= limit; i = i + 1)
        body(Point{indexOf(i), indexOf(i + 1)});
    return i;
}

void lineBetween(const std::vector<float>& fromX, const std::vector<float>& fromY,
                 std::int64_t from, const std::vector<float>& toX, const std::vector<float>& toY,
                 std::int64_t to, int colour) {
    console::drawLine(fromX[from], fromY[from], toX[to], toY[to], colour);
}

void addLine(console::LineBatch& batch, const std::vector<float>& fromX,
             const std::vector<float>& fromY, std::int64_t from, const std::vector<float>& toX,
             const std::vector<float>& toY, std::int64_t to) {
    console::addLine(batch, fromX[from], fromY[from], toX[to], toY[to]);
}

// A point of the new ring: alpha of its own place and 1 - alpha of the next one's.
float chased(const extended::MixWeights& alpha, float own, float next) {
    return extended::chaseMix(alpha, own, next);
}

// The step colours run 9, 10, ... 14, 1, 2, ...: a cycle of the colours 1 to 14 after 8.
float nextStepColour(float colour) {
    return static_cast<float>(static_cast<int>(wholeNumber(colour)) % 14 + 1);
}

}  // namespace

void makeStartRing() {
    auto& s = state;
    forPoints(s.ringPoints, [&](const Point& p) {
        const std::int64_t n = p.index;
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
    console::LineBatch batch(lineColour());
    const console::LineGroup ring;
    const float last = forPoints(s.ringPoints - 1, [&](const Point& p) {
        addLine(batch, s.ringX, s.ringY, p.index, s.ringX, s.ringY, p.next);
    });
    addLine(batch, s.ringX, s.ringY, indexOf(last), s.ringX, s.ringY, 1);
    console::drawBatch(batch);
}

void chaseStep() {
    auto& s = state;
    // Read once, and worked out once for the ring: the new ring's stores cannot change it.
    const extended::MixWeights alpha = extended::mixWeights(s.alpha);
    const float limit = s.ringPoints - 1;
    if (countsInIntegers(limit) && lastPoint(limit) > 0) {
        // Points 1 to last each with the one after it: two runs of neighbours.
        const auto count = static_cast<std::size_t>(lastPoint(limit));
        extended::chaseMixes(alpha, &s.prevRingX[1], &s.prevRingX[2], &s.ringX[1], count);
        extended::chaseMixes(alpha, &s.prevRingY[1], &s.prevRingY[2], &s.ringY[1], count);
    } else {
        forPoints(limit, [&](const Point& p) {
            s.ringX[p.index] = chased(alpha, s.prevRingX[p.index], s.prevRingX[p.next]);
            s.ringY[p.index] = chased(alpha, s.prevRingY[p.index], s.prevRingY[p.next]);
        });
    }
    const std::int64_t last = indexOf(s.ringPoints);
    s.ringX[last] = chased(alpha, s.prevRingX[last], s.prevRingX[1]);
    s.ringY[last] = chased(alpha, s.prevRingY[last], s.prevRingY[1]);
}

void drawRetrace() {
    auto& s = state;
    const int colour = lineColour();
    const console::LineGroup lines;
    auto threeLines = [&](std::int64_t i, std::int64_t next) {
        lineBetween(s.prevRingX, s.prevRingY, i, s.prevRingX, s.prevRingY, next, 0);
        lineBetween(s.ringX, s.ringY, i, s.ringX, s.ringY, next, colour);
        lineBetween(s.prevRingX, s.prevRingY, i, s.ringX, s.ringY, i, colour);
    };
    const float last =
        forPoints(s.ringPoints - 1, [&](const Point& p) { threeLines(p.index, p.next); });
    threeLines(indexOf(last), 1);
}

void drawChasePaths() {
    auto& s = state;
    console::LineBatch batch(lineColour());
    const console::LineGroup paths;
    forPoints(s.ringPoints, [&](const Point& p) {
        addLine(batch, s.prevRingX, s.prevRingY, p.index, s.ringX, s.ringY, p.index);
    });
    console::drawBatch(batch);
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
        forPoints(s.ringPoints, [&](const Point& p) {
            s.prevRingX[p.index] = s.ringX[p.index];
            s.prevRingY[p.index] = s.ringY[p.index];
        });
    }
    if (s.showFinalRing == 1) {
        s.drawColour = 12;
        drawRing();
    }
}

}  // namespace chase
