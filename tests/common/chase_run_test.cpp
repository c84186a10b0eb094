// One chase image: its steps, colours, retrace pairs and fractional rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "program_runner.h"
#include "services/clock_random.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

class ChaseTest : public EveryProgram {
  protected:
    void SetUp() override {
        freshProgram(43200);
        openScreen();
        startDefaults();
        seedRandom(secondsSinceMidnight());
    }
    void setRing(float points, float trace) {
        state.ringPoints = points;
        state.tracePoints = trace;
        createRingArrays();
    }
};
INSTANTIATE_TEST_SUITE_P(, ChaseTest, ::testing::ValuesIn(everyProgram()), programName);

// The final ring of an image is its start ring moved by exactly the number of steps.
TEST_P(ChaseTest, NumberOfStepsFollowsTheTracePoints) {
    const struct {
        float ringPoints, tracePoints;
        int steps;
    } cases[] = {
        // clang-format off
        { 10,  1000,   99},
        {100,   100,    0},
        {  3,  9999, 3332},
        {  3,   999,  332},
        {  7,   994,  141},
        {  3,   100,   32},  // 1 + 33 × 3 reaches 100: no 33rd step
        // clang-format on
    };
    // A slow chase, so that no ring of the image repeats an earlier one.
    state.alpha = 0.9999f;
    for (const auto& c : cases) {
        setRing(c.ringPoints, c.tracePoints);
        runChase();
        const std::vector<float> finalX = state.ringX, finalY = state.ringY;
        // Step the start ring again by hand, one step at a time, and see where it matches.
        state.retracePhase = 1;
        makeStartRing();
        int matchedAt = -1;
        for (int step = 0; step <= c.steps + 1 && matchedAt < 0; ++step) {
            if (state.ringX == finalX && state.ringY == finalY) matchedAt = step;
            chaseStep();
            state.prevRingX = state.ringX;
            state.prevRingY = state.ringY;
        }
        EXPECT_EQ(matchedAt, c.steps) << c.ringPoints << "/" << c.tracePoints;
    }
}

TEST_P(ChaseTest, StepColoursCycleThroughOneToFourteenAndTheFinalRingIsTwelve) {
    // The colour in force after 0, 1, 2, ... steps: 8 for the start ring, then 9 to 14 and 1 to 14
    // over and over, never 0 or 15.
    const int colours[] = {8,  9,  10, 11, 12, 13, 14, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                           10, 11, 12, 13, 14, 1,  2,  3, 4, 5, 6, 7, 8, 9, 10};
    state.showFinalRing = 0;
    for (int steps = 0; steps <= 30; ++steps) {
        setRing(3, float(3 * (steps + 1)));
        runChase();
        EXPECT_EQ(state.drawColour, float(colours[steps])) << steps << " steps";
    }
    EXPECT_EQ(countPixels(15), 0);
    state.showFinalRing = 1;
    runChase();
    EXPECT_EQ(state.drawColour, 12.0f);
}

TEST_P(ChaseTest, WithoutStepsTheFinalRingCoversTheStartRing) {
    setRing(100, 100);
    runChase();
    EXPECT_EQ(countPixels(8), 0);
    EXPECT_GT(countPixels(12), 0);
    state.showFinalRing = 0;
    runChase();
    EXPECT_EQ(countPixels(12), 0);
    EXPECT_GT(countPixels(8), 0);
}

// Andrew's monotone chain; the hull is counter-clockwise.
std::vector<std::pair<double, double>> convexHull(std::vector<std::pair<double, double>> p) {
    std::sort(p.begin(), p.end());
    std::vector<std::pair<double, double>> hull(2 * p.size());
    auto cross = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) -
               (a.second - o.second) * (b.first - o.first);
    };
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0)
            --k;
        hull[k++] = p[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

TEST_P(ChaseTest, EveryPointOfEveryRingStaysInsideTheStartRingsHull) {
    for (int image = 0; image < 20; ++image) {
        state.retracePhase = 0;
        makeStartRing();
        std::vector<std::pair<double, double>> start;
        for (int i = 1; i <= 10; ++i)
            start.push_back({state.ringX[i], state.ringY[i]});
        const auto hull = convexHull(start);
        for (int step = 0; step < 99; ++step) {
            chaseStep();
            for (int i = 1; i <= 10; ++i) {
                const double x = state.ringX[i], y = state.ringY[i];
                for (std::size_t h = 0; h < hull.size(); ++h) {
                    const auto a = hull[h], b = hull[(h + 1) % hull.size()];
                    const double edge = std::hypot(b.first - a.first, b.second - a.second);
                    const double distanceInside = ((b.first - a.first) * (y - a.second) -
                                                   (b.second - a.second) * (x - a.first)) /
                                                  edge;
                    // Rounding to single may put a point a hair outside, never more.
                    ASSERT_GE(distanceInside, -1e-3) << "image " << image << " step " << step;
                }
                ASSERT_GE(x, 0);
                ASSERT_LT(x, 640);
                ASSERT_GE(y, 0);
                ASSERT_LT(y, 480);
            }
            for (int i = 1; i <= 10; ++i) {
                state.prevRingX[i] = state.ringX[i];
                state.prevRingY[i] = state.ringY[i];
            }
        }
    }
}

// Each new coordinate is alpha × own + (1 − alpha) × next evaluated with a 64-bit mantissa
// and rounded to single once; evaluated in single precision, x1 and y1 would come out one unit
// lower in the last place (0x1.bf0a3cp+6, 0x1.27ae14p+0).
TEST_P(ChaseTest, AChaseStepRoundsTheExtendedResultOnceToSingle) {
    setRing(3, 1000);
    const float xs[] = {0, 100.1f, 333.3f, 0.7f}, ys[] = {0, 1.1f, 2.2f, 479.9f};
    for (int i = 1; i <= 3; ++i) {
        state.prevRingX[i] = xs[i];
        state.prevRingY[i] = ys[i];
    }
    state.alpha = 0.95f;
    chaseStep();
    const float expectedX[] = {0, 0x1.bf0a3ep+6f, 0x1.3cab84p+8f, 0x1.6ae14cp+2f};
    const float expectedY[] = {0, 0x1.27ae16p+0f, 0x1.a15c2ep+4f, 0x1.c7f5c2p+8f};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(state.ringX[i], expectedX[i]) << i;
        EXPECT_EQ(state.ringY[i], expectedY[i]) << i;
    }
}

// A ring, a retrace step and a step's chase paths each reach the presenter as one changed
// frame, marked from the highest to the lowest row their lines wrote.
TEST_P(ChaseTest, EachDrawingStepIsOneChangedFrameMarkedOverAllItsRows) {
    makeStartRing();
    chaseStep();
    state.drawColour = 9;
    const auto rowsOf = [](const std::vector<float>& ys, int& top, int& bottom) {
        for (std::size_t i = 1; i < ys.size(); ++i) {
            const int row = std::clamp(static_cast<int>(std::nearbyint(ys[i])), 0, 479);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    };
    const struct {
        const char* name;
        void (*draw)();
        bool previousRing;
    } steps[] = {{"ring", drawRing, false},
                 {"retrace", drawRetrace, true},
                 {"chase paths", drawChasePaths, true}};
    for (const auto& step : steps) {
        int top = 480, bottom = -1;
        rowsOf(state.ringY, top, bottom);
        if (step.previousRing) rowsOf(state.prevRingY, top, bottom);
        int first = -1, last = -1;
        virtual_machine::changedRows().take(first, last);
        const std::uint64_t framesBefore = virtual_machine::frameChanges();
        step.draw();
        EXPECT_EQ(virtual_machine::frameChanges(), framesBefore + 1) << step.name;
        ASSERT_TRUE(virtual_machine::changedRows().take(first, last)) << step.name;
        EXPECT_EQ(first, top) << step.name;
        EXPECT_EQ(last, bottom) << step.name;
    }
}

TEST_P(ChaseTest, RetraceImagesComeInPairsOverThePictureBefore) {
    setRing(10, 1000);
    runChase();  // an ordinary image
    const std::vector<float> firstStartX = state.startRingX;
    const std::vector<float> firstFinalX = state.ringX;
    const std::string firstPicture = screenSnapshot();

    state.retraceRing = 1;
    const float phases[] = {1, 0, 1, 0};
    for (int image = 0; image < 4; ++image) {
        seedRandom(double(1000 + image));
        runChase();
        EXPECT_EQ(state.retracePhase, phases[image]) << image;
    }

    // A retrace image starts from the saved ring, computes the same rings and keeps the picture.
    freshProgram(43200);
    openScreen();
    startDefaults();
    seedRandom(secondsSinceMidnight());
    runChase();
    const std::string ordinary = screenSnapshot();
    state.retraceRing = 1;
    seedRandom(7.0);
    runChase();
    EXPECT_EQ(state.startRingX, firstStartX);
    EXPECT_EQ(state.ringX, firstFinalX);
    const std::string retraced = screenSnapshot();
    EXPECT_TRUE(retraced != ordinary);
    // Its first step erased the start ring in colour 8, which the ordinary image had left.
    EXPECT_GT(std::count(ordinary.begin(), ordinary.end(), 8), 0);
    EXPECT_LT(std::count(retraced.begin(), retraced.end(), 8),
              std::count(ordinary.begin(), ordinary.end(), 8));
    EXPECT_TRUE(ordinary == firstPicture);

    // Retracing off: the next image is a new ring on a cleared screen.
    state.retraceRing = 0;
    plotPoint(639, 0, 15);  // colour 15 is never drawn by a chase
    seedRandom(99.0);
    runChase();
    EXPECT_EQ(countPixels(15), 0);
    EXPECT_NE(state.startRingX, firstStartX);
    EXPECT_EQ(state.retracePhase, 0.0f);
}

// The share of the final ring's pixels that the picture shows lit.
double finalRingShown(const std::string& picture) {
    clearScreen();
    const float last = state.ringPoints;
    for (float i = 1; i <= last; i = i + 1) {
        const auto from = std::size_t(i), to = std::size_t(i == last ? 1 : i + 1);
        drawLine(state.ringX[from], state.ringY[from], state.ringX[to], state.ringY[to], 15);
    }
    const std::string ring = screenSnapshot();
    double onRing = 0, lit = 0;
    for (std::size_t p = 0; p < ring.size(); ++p) {
        if (ring[p] != 15) continue;
        ++onRing;
        if (picture[p] != 0) ++lit;
    }
    return lit / onRing;
}

TEST_P(ChaseTest, RetraceWithRingsOffStillShowsTheMovingRing) {
    setRing(10, 1000);
    state.showRings = 0;
    state.showChasePaths = 1;
    state.showFinalRing = 0;
    runChase();
    // Paths alone meet the last ring only near its corners.
    const double withPathsAlone = finalRingShown(screenSnapshot());
    clearScreen();
    runChase();
    state.retraceRing = 1;
    runChase();
    // The retrace draws each ring as it moves, and the last one stays.
    const double retraced = finalRingShown(screenSnapshot());
    EXPECT_LT(withPathsAlone, 0.5);
    EXPECT_GT(retraced, 0.99);
}

// A ring and its chase paths are handed to the screen in batches: with more lines than a batch
// holds, every line is still drawn, once, as drawLine draws it (each one frame where paced).
TEST_P(ChaseTest, ARingOfMoreLinesThanABatchDrawsEachLineOnce) {
    setRing(150, 150);
    makeStartRing();
    chaseStep();
    state.drawColour = 9;
    virtual_machine::setFrameChangesPaced(true);
    const auto ring = [](int i) { return i % 150 + 1; };
    const struct {
        const char* name;
        void (*draw)();
        const std::vector<float>& fromX;
        const std::vector<float>& fromY;
        int (*to)(int);
    } steps[] = {
        {"ring", drawRing, state.ringX, state.ringY, ring},
        {"chase paths", drawChasePaths, state.prevRingX, state.prevRingY, [](int i) { return i; }}};
    for (const auto& step : steps) {
        clearScreen();
        const std::uint64_t framesBefore = virtual_machine::frameChanges();
        step.draw();
        EXPECT_EQ(virtual_machine::frameChanges() - framesBefore, 150u) << step.name;
        const std::string drawn = screenSnapshot();
        clearScreen();
        for (int i = 1; i <= 150; ++i)
            drawLine(step.fromX[std::size_t(i)], step.fromY[std::size_t(i)],
                     state.ringX[std::size_t(step.to(i))], state.ringY[std::size_t(step.to(i))], 9);
        EXPECT_TRUE(drawn == screenSnapshot()) << step.name;
    }
}

TEST_P(ChaseTest, AFractionalRingIsDrawnUpToItsWholePart) {
    setRing(5.5f, 5.5f);  // no step
    ASSERT_EQ(state.ringX.size(), 7u);
    state.showFinalRing = 0;
    runChase();
    const std::string drawn = screenSnapshot();
    clearScreen();
    const int order[] = {1, 2, 3, 4, 5, 1};
    for (int k = 0; k < 5; ++k)
        drawLine(state.ringX[order[k]], state.ringY[order[k]], state.ringX[order[k + 1]],
                 state.ringY[order[k + 1]], 8);
    EXPECT_TRUE(drawn == screenSnapshot());
    EXPECT_EQ(state.ringX[6], 0.0f);  // never placed

    // With steps, point 5 never moves, and the value computed at index 6 is never drawn.
    setRing(5.5f, 500);
    runChase();
    EXPECT_EQ(state.ringX[5], state.startRingX[5]);
    EXPECT_EQ(state.ringY[5], state.startRingY[5]);
    EXPECT_NE(state.ringX[1], state.startRingX[1]);
    EXPECT_NE(state.ringX[4], state.startRingX[4]);
    EXPECT_NE(state.ringX[6], 0.0f);
}

}  // namespace
