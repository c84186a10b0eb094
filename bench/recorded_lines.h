// The lines of chase images as runChase draws them with the default flags, recorded once by
// moving the ring with the program's own makeStartRing and chaseStep, and checked against
// runChase and against the pixel rule before anything is timed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "platform/machine.h"
#include "program_runner.h"
#include "services/clock_random.h"
#include "services/extended.h"
#include "services/screen.h"

namespace recorded {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;
constexpr double firstSeed = 43200;  // noon; every image one second later, as the image loop

[[noreturn]] inline void failCheck(const std::string& what) {
    std::fprintf(stderr, "benchmark check: %s\n", what.c_str());
    std::exit(1);
}

// The ring arithmetic of one image with the default flags (no retrace, no chase paths), as
// runChase does it: onRing(colour) where runChase draws a ring.
template <typename OnRing>
void chaseImage(OnRing onRing) {
    auto& s = chase::state;
    s.retracePhase = 0;
    chase::makeStartRing();
    int colour = 8;
    onRing(colour);
    float stepCounter = 1;
    while (extended::sumIsBelow(stepCounter, s.ringPoints, s.tracePoints)) {
        stepCounter = extended::sumOfSingles(stepCounter, s.ringPoints);
        chase::chaseStep();
        colour = colour % 14 + 1;
        onRing(colour);
        s.prevRingX = s.ringX;
        s.prevRingY = s.ringY;
    }
    onRing(12);
}

struct Line {
    float x1, y1, x2, y2;
    int colour;
};

struct LineSet {
    std::vector<Line> lines;
    std::vector<std::size_t> imageStarts;  // first line of each image
    std::vector<std::size_t> ringStarts;   // first line of each ring (a line group); then the end
    // Every pixel that drawLine sets, line after line: line i owns [firstPixel[i],
    // firstPixel[i+1]).
    std::vector<std::uint32_t> pixelOffsets;
    std::vector<std::size_t> firstPixel;

    std::size_t imageEnd(std::size_t image) const {
        return image + 1 < imageStarts.size() ? imageStarts[image + 1] : lines.size();
    }
    std::size_t pixelsOf(std::size_t line) const { return firstPixel[line + 1] - firstPixel[line]; }
};

inline void recordRing(LineSet& set, int colour) {
    const auto& s = chase::state;
    const int n = static_cast<int>(s.ringPoints);
    set.ringStarts.push_back(set.lines.size());
    for (int i = 1; i < n; ++i)
        set.lines.push_back({s.ringX[i], s.ringY[i], s.ringX[i + 1], s.ringY[i + 1], colour});
    set.lines.push_back({s.ringX[n], s.ringY[n], s.ringX[1], s.ringY[1], colour});
}

// A fresh program with the defaults, or with other numbers of points and trace points.
inline void freshChase(float ringPoints = 10, float tracePoints = 1000) {
    freshProgram();
    console::openScreen();
    chase::startDefaults();
    chase::state.ringPoints = ringPoints;
    chase::state.tracePoints = tracePoints;
    chase::createRingArrays();
}

// Lines [from, to) of the set ring by ring, each ring's lines in a line group as drawRing
// draws them: drawRing(first line, count).
template <typename DrawRing>
void forRings(const LineSet& set, std::size_t from, std::size_t to, DrawRing drawRing) {
    const auto ring = std::upper_bound(set.ringStarts.begin(), set.ringStarts.end(), from);
    std::size_t i = from;
    for (auto next = ring; i < to; ++next) {
        const std::size_t end = next == set.ringStarts.end() ? to : std::min(*next, to);
        const console::LineGroup group;
        drawRing(set.lines.data() + i, end - i);
        i = end;
    }
}

// Draws lines [from, to) of the set one call a line, each ring in a line group.
template <typename Draw>
void drawRings(const LineSet& set, std::size_t from, std::size_t to, Draw draw) {
    forRings(set, from, to, [&](const Line* lines, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            draw(lines[i]);
    });
}

// A ring's lines as drawRing hands them over: gathered from its points a batch at a time,
// each batch of one colour drawn by one call.
inline void drawBatches(const Line* lines, std::size_t count) {
    for (std::size_t i = 0; i < count;) {
        console::LineBatch batch(lines[i].colour);
        for (; i < count && lines[i].colour == batch.colour; ++i)
            console::addLine(batch, lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2);
        console::drawBatch(batch);
    }
}

// Draws lines [from, to) of the set as runChase does: each ring in a line group, in batches.
inline void drawRingsAsRunChase(const LineSet& set, std::size_t from, std::size_t to) {
    forRings(set, from, to, drawBatches);
}

inline void drawLine(const Line& l) {
    console::drawLine(l.x1, l.y1, l.x2, l.y2, l.colour);
}

// The recording is only worth timing if it is what runChase draws: the same images made by
// runChase itself must show exactly the recorded lines, one changed frame a ring.
inline void checkAgainstRunChase(const LineSet& set, float ringPoints, float tracePoints) {
    freshChase(ringPoints, tracePoints);
    for (std::size_t image = 0; image < set.imageStarts.size(); ++image) {
        services::seedRandom(firstSeed + double(image));
        const std::uint64_t framesBefore = virtual_machine::frameChanges();
        chase::runChase();
        // One changed frame for the clearing, and one for each ring of lines.
        const std::uint64_t linesDrawn = (virtual_machine::frameChanges() - framesBefore - 1) *
                                         static_cast<std::uint64_t>(ringPoints);
        const std::string shown = screenSnapshot();
        console::clearScreen();
        drawRingsAsRunChase(set, set.imageStarts[image], set.imageEnd(image));
        if (linesDrawn != set.imageEnd(image) - set.imageStarts[image] || screenSnapshot() != shown)
            failCheck("the recorded lines of image " + std::to_string(image) +
                      " differ from what runChase draws");
    }
}

inline bool onScreen(long x, long y) {
    return x >= 0 && x < width && y >= 0 && y < height;
}

inline bool endsOnScreen(const Line& line) {
    return onScreen(std::lrint(line.x1), std::lrint(line.y1)) &&
           onScreen(std::lrint(line.x2), std::lrint(line.y2));
}

// The pixel rule evaluated directly, step by step, for a line whose ends are on the screen:
// ordered by x, the major axis is the longer one (y on a tie), and step k moves the minor
// coordinate by floor(k * minor / major + 3/4).
template <typename Pixel>
void forEachRulePixel(const Line& line, Pixel pixel) {
    long x1 = std::lrint(line.x1), y1 = std::lrint(line.y1);
    long x2 = std::lrint(line.x2), y2 = std::lrint(line.y2);
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long dx = x2 - x1, dy = std::labs(y2 - y1), yStep = y2 >= y1 ? 1 : -1;
    const bool majorIsX = dx > dy;
    const long major = majorIsX ? dx : dy, minor = majorIsX ? dy : dx;
    for (long k = 0; k <= major; ++k) {
        const long m = major == 0 ? 0 : (4 * k * minor + 3 * major) / (4 * major);
        if (majorIsX)
            pixel(x1 + k, y1 + yStep * m);
        else
            pixel(x1 + m, y1 + yStep * k);
    }
}

// Checks drawLine against the rule image by image (or in groups of 16 lines where the set is
// one image), and collects the pixels every line sets. A line clipped at the screen edge is not
// covered by the direct rule; its pixels are read back from the screen.
inline void checkRuleAndCollectPixels(LineSet& set) {
    freshChase();
    std::vector<std::uint8_t> expected(width * height, 0);
    std::vector<std::size_t> groups = set.imageStarts;
    if (groups.size() == 1)
        for (std::size_t i = 16; i < set.lines.size(); i += 16)
            groups.push_back(i);
    groups.push_back(set.lines.size());
    std::size_t clipped = 0;
    for (std::size_t g = 0; g + 1 < groups.size(); ++g) {
        console::clearScreen();
        std::fill(expected.begin(), expected.end(), 0);
        bool ruleApplies = true;
        for (std::size_t i = groups[g]; i < groups[g + 1]; ++i) {
            const Line& line = set.lines[i];
            set.firstPixel.push_back(set.pixelOffsets.size());
            if (endsOnScreen(line)) {
                forEachRulePixel(line, [&](long x, long y) {
                    expected[std::size_t(y * width + x)] = std::uint8_t(line.colour);
                    set.pixelOffsets.push_back(std::uint32_t(y * width + x));
                });
            } else {
                ruleApplies = false;
                ++clipped;
                const std::string before = screenSnapshot();
                console::clearScreen();
                console::drawLine(line.x1, line.y1, line.x2, line.y2, 15);
                const std::string alone = screenSnapshot();
                for (std::size_t p = 0; p < alone.size(); ++p)
                    if (alone[p] == 15) set.pixelOffsets.push_back(std::uint32_t(p));
                std::copy(before.begin(), before.end(), machine::framebuffer());
            }
            drawLine(line);
        }
        if (ruleApplies && screenSnapshot() != std::string(expected.begin(), expected.end()))
            failCheck("drawLine breaks the pixel rule in lines " + std::to_string(groups[g]) +
                      " to " + std::to_string(groups[g + 1] - 1));
    }
    set.firstPixel.push_back(set.pixelOffsets.size());
    if (clipped > set.lines.size() / 100) failCheck("too many clipped lines to check the rule");
}

// The lines of `images` chase images with the given numbers of points, in drawing order,
// checked against runChase and the pixel rule.
inline LineSet chaseImages(int images, float ringPoints = 10, float tracePoints = 1000) {
    LineSet set;
    freshChase(ringPoints, tracePoints);
    for (int image = 0; image < images; ++image) {
        set.imageStarts.push_back(set.lines.size());
        services::seedRandom(firstSeed + image);
        chaseImage([&set](int colour) { recordRing(set, colour); });
    }
    checkAgainstRunChase(set, ringPoints, tracePoints);
    checkRuleAndCollectPixels(set);
    return set;
}

// The plain stores of exactly the pixels that drawLine sets for lines [from, to): the lower
// bound of drawing them. Each pixel is one load of its place and one store; the lists are
// read through local pointers, as a store of a byte may change anything the compiler has to
// read again otherwise.
inline void storePixels(const LineSet& set, std::size_t from, std::size_t to,
                        std::uint8_t* pixels) {
    const Line* lines = set.lines.data();
    const std::size_t* firstPixel = set.firstPixel.data();
    const std::uint32_t* offsets = set.pixelOffsets.data();
    for (std::size_t i = from; i < to; ++i) {
        const auto colour = std::uint8_t(lines[i].colour);
        const std::uint32_t* end = offsets + firstPixel[i + 1];
        for (const std::uint32_t* p = offsets + firstPixel[i]; p < end; ++p)
            pixels[*p] = colour;
    }
}

}  // namespace recorded
