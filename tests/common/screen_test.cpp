// Pixels, lines, glyphs and the text window.
#include "services/screen.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "program_runner.h"
#include "services/font.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Scans the whole screen, so a stray pixel far from the expected ones shows up as well. Being a
// set, the result doesn't depend on the order of drawing.
Pixels pixelsOfColour(int colour) {
    Pixels found;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (virtual_machine::pixel(x, y) == colour) found.insert({x, y});
    return found;
}

// Gives each test a fresh machine with an open screen. The tests call the services directly,
// without runRoutine, so the screen has to be opened here.
class ScreenTest : public EveryProgram {
  protected:
    void SetUp() override {
        freshProgram();
        openScreen();
    }
};
INSTANTIATE_TEST_SUITE_P(, ScreenTest, ::testing::ValuesIn(everyProgram()), programName);

// The pixel coordinates count only where drawn is true; the other cases leave them at 0.
struct PointCase {
    float x, y;
    bool drawn;
    int pixelX, pixelY;
};

TEST_P(ScreenTest, PointsRoundHalvesToEvenAndSkipOffScreen) {
    // 638.5 goes down to the even 638 and 321.5 up to the even 322. 639.5 becomes 640 and 479.5
    // becomes 480, both just off the screen, while -0.5 becomes 0 and is still drawn; -0.6 becomes
    // -1 and is not.
    const PointCase cases[] = {
        // clang-format off
        {639.5f, 479.4f, false,   0,   0},
        {639.4f, 479.5f, false,   0,   0},
        {638.5f, 478.5f, true,  638, 478},
        {320.5f,  10.0f, true,  320,  10},
        {321.5f,  11.5f, true,  322,  12},
        { -0.5f,  -0.5f, true,    0,   0},
        { -0.6f,   5.0f, false,   0,   0},
        // clang-format on
    };
    for (const auto& c : cases) {
        clearScreen();
        plotPoint(c.x, c.y, 7);
        const Pixels set = pixelsOfColour(7);
        if (c.drawn)
            EXPECT_EQ(set, (Pixels{{c.pixelX, c.pixelY}})) << c.x << ", " << c.y;
        else
            EXPECT_TRUE(set.empty()) << c.x << ", " << c.y;
    }
}

struct LineCase {
    const char* name;
    float x1, y1, x2, y2;
    Pixels expected;
};

// Both ends are included: row(100, 100, 639) holds 540 pixels.
Pixels row(int y, int fromX, int toX) {
    Pixels p;
    for (int x = fromX; x <= toX; ++x)
        p.insert({x, y});
    return p;
}

TEST_P(ScreenTest, LinesFollowTheMajorAxisRuleFromEitherEnd) {
    // In the shallow case y rises by 1 over 8 columns. Step 1 gives floor(1/8 + 3/4) = 0 and step
    // 2 gives floor(2/8 + 3/4) = 1, so the line changes row at x = 2 and not in the middle.
    const std::vector<LineCase> cases = {
        {"shallow",
         0,
         0,
         8,
         1,
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
        {"equal extents take y as major", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"two to one", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"five to two", 0, 0, 5, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"steep going up",
         0,
         8,
         1,
         0,
         {{0, 8}, {0, 7}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}}},
        {"single point from rounded ends", 10.4f, 20.5f, 9.6f, 19.5f, {{10, 20}}},
        {"leaves the screen to the right", 100, 100, 700, 100, row(100, 100, 639)},
        {"wholly off the screen", 700, 10, 800, 20, {}},
        {"ends just past the corner", 637, 477, 640, 480, {{637, 477}, {638, 478}, {639, 479}}},
    };
    for (const auto& c : cases) {
        // The same pixels are expected either way, so the steps must be counted from the left end
        // whichever end is passed first. Counting from the right would move the shallow line's
        // step to another column.
        for (const bool reversed : {false, true}) {
            clearScreen();
            if (reversed)
                drawLine(c.x2, c.y2, c.x1, c.y1, 5);
            else
                drawLine(c.x1, c.y1, c.x2, c.y2, 5);
            EXPECT_EQ(pixelsOfColour(5), c.expected) << c.name << (reversed ? ", reversed" : "");
        }
    }
}

// Step k from a line's left end moves its minor coordinate by floor(k * minor / major + 3/4);
// the closer that comes to a whole number, the less room an inexact slope has. Every length of
// line with the slopes closest to those edges, in all four directions, drawn from either end. A
// step that went wrong leaves its own column (or row) without the expected pixel.
TEST_P(ScreenTest, EveryLengthOfLineFollowsTheRuleExactly) {
    for (int major = 1; major < 640; ++major) {
        // For short lines some of these coincide, and major / 3 is 0 for lengths 1 and 2, which
        // gives a level or upright line. Repeats do no harm, as each line is erased before the
        // next.
        for (const int minor : {1, major / 3, major / 2, (major + 1) / 2, major - 1, major}) {
            for (const bool alongX : {true, false}) {
                // The extent in y is minor for a line along x and major otherwise; it must fit the
                // 480 rows, or clipping would take pixels the check expects.
                if ((alongX ? minor : major) >= 480) continue;
                for (const int direction : {1, -1}) {
                    // A falling line starts in row 0. A rising one starts as far down as it is
                    // high, so that it ends in row 0 and no row is negative.
                    const int top = direction > 0 ? 0 : alongX ? minor : major;
                    // Turns a step along the major axis and an offset across it into x and y. Only
                    // y follows the direction; x grows in both cases, so at(0, 0) is the left end,
                    // from which the rule counts.
                    const auto at = [&](int along, int across) {
                        return alongX ? std::make_pair(along, top + direction * across)
                                      : std::make_pair(across, top + direction * along);
                    };
                    auto [x1, y1] = at(0, 0);
                    auto [x2, y2] = at(major, minor);
                    // Odd lengths are drawn from the right end and even ones from the left, which
                    // covers both orders without drawing each line twice.
                    if (major % 2 == 1) {
                        std::swap(x1, x2);
                        std::swap(y1, y2);
                    }
                    drawLine(float(x1), float(y1), float(x2), float(y2), 7);
                    int wrong = 0;
                    for (int k = 0; k <= major; ++k) {
                        // The rule in whole numbers, with both terms over 4 * major, so the
                        // expected value has no rounding error of its own. For major 8 and minor
                        // 1, step 1 gives 28 / 32 = 0 and step 2 gives 32 / 32 = 1.
                        const auto [x, y] = at(k, (4 * k * minor + 3 * major) / (4 * major));
                        wrong += virtual_machine::pixel(x, y) != 7;
                    }
                    EXPECT_EQ(wrong, 0) << x1 << "," << y1 << " to " << x2 << "," << y2;
                    // Erasing with the same ends spares a full clear for each of these many lines.
                    // It relies on colour 0 retracing the same pixels, which the count after the
                    // loops confirms.
                    drawLine(float(x1), float(y1), float(x2), float(y2), 0);
                }
            }
        }
    }
    EXPECT_EQ(countPixels(0), 640 * 480);
}

// The first and last row marked since the presenter last looked, as it would take them.
std::pair<int, int> takeMarkedRows() {
    int first = -1, last = -1;
    // Taking also resets the marks, so each call tells only of the drawing since the one before.
    if (!virtual_machine::changedRows().take(first, last)) return {-1, -1};
    return {first, last};
}
constexpr std::pair<int, int> noRows{-1, -1};

TEST_P(ScreenTest, TheLinesOfAGroupAreMarkedAndReportedOnceWhenItCloses) {
    // Discards the marks left from setting up the screen, which would otherwise widen the first
    // range taken below.
    takeMarkedRows();
    const std::uint64_t framesBefore = virtual_machine::frameChanges();
    {
        // The group lives as long as its block: the lines are held back until the closing brace
        // destroys it.
        const LineGroup group;
        drawLine(30, 100, 600, 120, 4);
        drawLine(5.5f, 470, 6, 200.4f, 4);
        {
            const LineGroup inner;          // gathers into the outer group
            drawLine(700, 50, 620, 90, 4);  // clipped at x = 639, y = 80
        }
        // The inner group has closed by now, yet nothing may be reported while the outer one is
        // open.
        EXPECT_EQ(takeMarkedRows(), noRows);
        EXPECT_EQ(virtual_machine::frameChanges(), framesBefore);
    }
    // One range covers all three lines: the top row 80 comes from the clipped line and the bottom
    // row 470 from the steep one.
    EXPECT_EQ(takeMarkedRows(), std::make_pair(80, 470));
    EXPECT_EQ(virtual_machine::frameChanges(), framesBefore + 1);
    // The lines share no pixel, so their lengths add up: columns 30 to 600, rows 200 to 470 and,
    // after clipping, columns 620 to 639.
    EXPECT_EQ(countPixels(4), 571 + 271 + 20);

    // A group without a line on the screen reports nothing; a line alone reports itself.
    {
        const LineGroup empty;
        drawLine(-10, -10, -20, -30, 4);
    }
    EXPECT_EQ(takeMarkedRows(), noRows);
    EXPECT_EQ(virtual_machine::frameChanges(), framesBefore + 1);
    drawLine(0, 60, 10, 50, 4);
    // The line is drawn upwards, but the marked rows still come with the smaller one first.
    EXPECT_EQ(takeMarkedRows(), std::make_pair(50, 60));
    EXPECT_EQ(virtual_machine::frameChanges(), framesBefore + 2);
}

// With --speed the machine sleeps in every frame change: each line must be marked before it.
TEST_P(ScreenTest, WhereTheDrawingIsPacedEachLineOfAGroupIsMarkedAndReportedAtOnce) {
    virtual_machine::setFrameChangesPaced(true);
    takeMarkedRows();
    const std::uint64_t framesBefore = virtual_machine::frameChanges();
    {
        const LineGroup group;
        drawLine(30, 100, 600, 120, 4);
        EXPECT_EQ(takeMarkedRows(), std::make_pair(100, 120));
        EXPECT_EQ(virtual_machine::frameChanges(), framesBefore + 1);
        drawLine(5, 470, 6, 200, 4);
        EXPECT_EQ(takeMarkedRows(), std::make_pair(200, 470));
        EXPECT_EQ(virtual_machine::frameChanges(), framesBefore + 2);
    }
    // Closing the group must not report again what its lines have already reported.
    EXPECT_EQ(takeMarkedRows(), noRows);
    EXPECT_EQ(virtual_machine::frameChanges(), framesBefore + 2);
}

// A batch draws each of its lines as drawLine does, in or out of a group: dots, short and long
// lines, a clipped one, one off the screen and one with a NaN end among them.
TEST_P(ScreenTest, ABatchOfLinesDrawsAndMarksWhatDrawingThemOneByOneDoes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LineEnds lines[] = {{10, 10, 10.4f, 10.6f}, {100, 100, 108, 97},  {5.5f, 470, 600, 20},
                              {300, 10, 301, 470},    {600, 300, 680, 321}, {-10, -10, -20, -30},
                              {nan, 100, 200, 100},   {0, 479, 639, 0}};
    // What a drawing leaves behind: the pixels, the range of marked rows and the number of frame
    // changes it caused.
    struct Drawn {
        std::string screen;
        std::pair<int, int> rows;
        std::uint64_t frames;
    };
    // Clearing the screen is itself a change, so the marks are taken and the frame count is read
    // after it and before the drawing.
    const auto drawnBy = [&](bool grouped, auto draw) {
        clearScreen();
        takeMarkedRows();
        const std::uint64_t framesBefore = virtual_machine::frameChanges();
        if (grouped) {
            // Destroyed at the end of this branch, so the group has reported before the results
            // are collected below.
            const LineGroup group;
            draw();
        } else {
            draw();
        }
        return Drawn{screenSnapshot(), takeMarkedRows(),
                     virtual_machine::frameChanges() - framesBefore};
    };
    for (const bool grouped : {false, true}) {
        const Drawn oneByOne = drawnBy(grouped, [&] {
            for (const LineEnds& l : lines)
                drawLine(l.fromX, l.fromY, l.toX, l.toY, 6);
        });
        const Drawn batch = drawnBy(grouped, [&] { drawLines(lines, std::size(lines), 6); });
        // Two blank screens would be equal too; this makes sure that the comparison is about real
        // lines.
        EXPECT_GT(countPixels(6), 1000);
        EXPECT_TRUE(batch.screen == oneByOne.screen) << "grouped " << grouped;
        EXPECT_EQ(batch.rows, oneByOne.rows) << "grouped " << grouped;
        EXPECT_EQ(batch.frames, oneByOne.frames) << "grouped " << grouped;
    }
    // An empty batch must not count as a frame change. drawnBy has cleared the screen, so the
    // pixel count shows that nothing was drawn either.
    EXPECT_EQ(drawnBy(false, [&] { drawLines(lines, 0, 6); }).frames, 0u);
    EXPECT_EQ(countPixels(0), 640 * 480);
}

TEST_P(ScreenTest, RedrawingALineInColourZeroFromEitherEndLeavesNoTrace) {
    // Fractional ends and an end beyond the corner are included, because rounding and clipping
    // must also come out the same in both passes.
    const float lines[][4] = {{0, 0, 8, 1},
                              {13.7f, 400.2f, 611.5f, 3.5f},
                              {300, 10, 301, 470},
                              {5.5f, 5.5f, 600.5f, 300.5f},
                              {620, 460, 640, 480}};
    for (const auto& l : lines) {
        for (const bool eraseReversed : {false, true}) {
            clearScreen();
            drawLine(l[0], l[1], l[2], l[3], 9);
            // Without this a line that was never drawn would pass as perfectly erased.
            ASSERT_GT(countPixels(9), 0);
            if (eraseReversed)
                drawLine(l[2], l[3], l[0], l[1], 0);
            else
                drawLine(l[0], l[1], l[2], l[3], 0);
            EXPECT_EQ(countPixels(0), 640 * 480)
                << l[0] << "," << l[1] << " " << l[2] << "," << l[3];
        }
    }
}

TEST_P(ScreenTest, ClippedLineEndsOnTheEdgeWithItsOtherCoordinateRounded) {
    // From (600, 300) towards (680, 321): at x = 639 the line is at y = 310.2375.
    drawLine(600, 300, 680, 321, 3);
    const Pixels set = pixelsOfColour(3);
    // The line is shallow, so it has one pixel in each column from 600 to 639.
    EXPECT_EQ(set.size(), 40u);
    EXPECT_TRUE(set.count({600, 300}));
    EXPECT_TRUE(set.count({639, 310}));
    for (const auto& [x, y] : set)
        EXPECT_LE(x, 639);
}

// Ends far off the screen, past 32 bits or NaN are held at a bound (a NaN at the lower one) and
// the line is clipped to what lies on the screen.
TEST_P(ScreenTest, FarOffInfiniteAndNaNEndsAreHeldAtABoundAndClipped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct FarCase {
        float x1, y1, x2, y2;
        int pixels, lastX, lastY;  // the pixel count, and the pixel on the screen's edge
    };
    // The counts include both ends: 540 is columns 100 to 639, 201 is columns 0 to 200 and 51 is
    // rows 0 to 50. A NaN end acts as one far to the left or above, so those lines reach column 0
    // or row 0. 2147483520 is the largest single below 2^31.
    const FarCase cases[] = {{100, 100, 1e30f, 100, 540, 639, 100},
                             {100, 100, 3e9f, 100, 540, 639, 100},
                             {100, 100, 2147483520.0f, 100, 540, 639, 100},
                             {nan, 100, 200, 100, 201, 0, 100},
                             {100, -infinity, 100, 50, 51, 100, 0},
                             {-3e9f, 240, infinity, 240, 640, 639, 240},
                             {300, nan, 300, 479, 480, 300, 0}};
    for (const FarCase& c : cases) {
        clearScreen();
        drawLine(c.x1, c.y1, c.x2, c.y2, 5);
        EXPECT_EQ(countPixels(5), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // The count alone could be met by a line in the wrong place; this pixel shows that it
        // reaches the right edge of the screen.
        EXPECT_EQ(virtual_machine::pixel(c.lastX, c.lastY), 5) << c.x1 << "," << c.y1;
    }
}

TEST_P(ScreenTest, AGlyphRewritesItsWholeCell) {
    // Fills the cell first. A glyph that wrote only its ink would leave colour 4 in the gaps,
    // where the check below wants 0.
    for (int y = 16; y < 32; ++y)
        drawLine(8, float(y), 15, float(y), 4);  // row 2, column 2
    setTextColour(14);
    locate(2, 2);
    printLine("A");
    const std::uint8_t* glyph = glyphFor('A');
    int inked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            // The highest bit of a glyph row is its leftmost pixel, so x = 0 tests 0x80 and x = 7
            // tests 0x01.
            const bool ink = (glyph[y] & (0x80 >> x)) != 0;
            inked += ink;
            EXPECT_EQ(virtual_machine::pixel(8 + x, 16 + y), ink ? 14 : 0) << x << "," << y;
        }
    EXPECT_GT(inked, 10);  // the glyph really has ink
    // printLine ends the line, so the cursor goes to the start of the next row and not to column
    // 3.
    EXPECT_EQ(textCursor().row, 3);
    EXPECT_EQ(textCursor().column, 1);
}

TEST_P(ScreenTest, PrintingOnRow29ScrollsRowsOneTo29AndLeavesRow30) {
    plotPoint(5, 3, 6);       // in row 1: scrolls away
    plotPoint(5, 16 + 3, 6);  // in row 2: moves to row 1
    plotPoint(5, 470, 6);     // in row 30: stays
    setTextColour(15);
    locate(29, 1);
    printLine("X");
    // The line end would lead to row 30; the text scrolls up instead and the cursor stays in row
    // 29.
    EXPECT_EQ(textCursor().row, 29);
    EXPECT_EQ(textCursor().column, 1);
    // This is the pixel from row 2, moved up by 16 from y = 19. The one that stood here has gone,
    // which the count of 2 shows.
    EXPECT_EQ(virtual_machine::pixel(5, 3), 6);
    EXPECT_EQ(virtual_machine::pixel(5, 470), 6);
    EXPECT_EQ(countPixels(6), 2);
    // The X now stands in row 28; row 29 came in empty.
    int inRow28 = 0, inRow29 = 0;
    // Rows count from 1, so row 28 starts at y = 27 * 16 = 432 and row 29 at y = 448.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            inRow28 += virtual_machine::pixel(x, 27 * 16 + y) == 15;
            inRow29 += virtual_machine::pixel(x, 28 * 16 + y) == 15;
        }
    EXPECT_GT(inRow28, 0);
    EXPECT_EQ(inRow29, 0);
}

TEST_P(ScreenTest, ClearScreenBlanksEverythingAndHomesTheCursorButKeepsTheColour) {
    setTextColour(9);
    locate(10, 10);
    printText("abc");
    // The last pixel of the screen lies in row 30, which scrolling leaves alone but clearing must
    // reach.
    plotPoint(639, 479, 3);
    clearScreen();
    EXPECT_EQ(countPixels(0), 640 * 480);
    EXPECT_EQ(textCursor().row, 1);
    EXPECT_EQ(textCursor().column, 1);
    EXPECT_EQ(textColour(), 9);
}

TESTS_OF_EVERY_PROGRAM(ScreenErrors);

TEST_P(ScreenErrors, CallsOutsideTheirRangeStopTheProgramNamingTheCall) {
    struct Case {
        const char* call;
        void (*run)();
    };
    // The colours lie just outside 0 to 15. locate refuses row 30 although the screen has it,
    // because the text window ends at row 29; column 81 is one past the last.
    const Case cases[] = {
        {"setTextColour", [] { setTextColour(16); }},
        {"plotPoint", [] { plotPoint(1, 1, -1); }},
        {"drawLine", [] { drawLine(0, 0, 1, 1, 16); }},
        {"drawLines",
         [] {
             const LineEnds line{0, 0, 1, 1};
             drawLines(&line, 1, -1);
         }},
        {"locate", [] { locate(30, 1); }},
        {"locate", [] { locate(1, 81); }},
    };
    for (const auto& c : cases) {
        // Each case needs a new program, since the one before ended in a failure.
        freshProgram();
        // Runs the call inside the program, so that its stop comes back as a result with a message
        // instead of ending the test.
        const RunResult result = runRoutine([&] {
            openScreen();
            c.run();
        });
        EXPECT_EQ(result.end, RunEnd::failed) << c.call;
        // The message must name the call that was at fault, not merely report some failure.
        EXPECT_NE(result.failure.find(c.call), std::string::npos) << result.failure;
    }
}

TESTS_OF_EVERY_PROGRAM(FontReader);

TEST_P(FontReader, ReadsBothPsfVersionsWithTheirUnicodeTables) {
    // PSF1: 256 glyphs of 16 rows, with a table mapping U+0041 and U+00C0 to glyph 1.
    std::vector<std::uint8_t> psf1 = {0x36, 0x04, 0x02, 16};
    psf1.resize(4 + 256 * 16, 0);
    // Glyph 1 starts 16 bytes behind the 4-byte header; this is its top row, found again below as
    // glyphs[16].
    psf1[4 + 16] = 0x81;
    for (int glyph = 0; glyph < 256; ++glyph) {
        // The table has one entry per glyph in order, each closed by FF FF, so the code points of
        // glyph 1 must come before its own end mark. They are stored low byte first.
        if (glyph == 1) psf1.insert(psf1.end(), {0x41, 0x00, 0xC0, 0x00});
        psf1.insert(psf1.end(), {0xFF, 0xFF});
    }
    // PSF2: 2 glyphs of 8 x 16 with a UTF-8 table; glyph 1 is "é" and a sequence to skip.
    std::vector<std::uint8_t> psf2 = {0x72, 0xB5, 0x4A, 0x86, 0,  0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0,
                                      2,    0,    0,    0,    16, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0};
    psf2.resize(32 + 2 * 16, 0);
    // FF closes each glyph's entry. FE opens a sequence of several characters, so the "e" behind
    // it must not be mapped on its own.
    psf2.insert(psf2.end(), {'A', 0xFF, 0xC3, 0xA9, 0xFE, 'e', 0xCC, 0x81, 0xFF});

    PsfFont font;
    std::string error;
    ASSERT_TRUE(readPsfFont(psf1, font, error)) << error;
    EXPECT_EQ(font.glyphCount(), 256);
    EXPECT_EQ(font.glyphOfCodePoint.at(0x41), 1);
    EXPECT_EQ(font.glyphOfCodePoint.at(0xC0), 1);
    EXPECT_EQ(font.glyphs[16], 0x81);

    // Reads into the font already filled from the other file, so the old contents must be
    // replaced: "A" now belongs to glyph 0, not 1.
    ASSERT_TRUE(readPsfFont(psf2, font, error)) << error;
    EXPECT_EQ(font.glyphCount(), 2);
    EXPECT_EQ(font.glyphOfCodePoint.at(U'A'), 0);
    EXPECT_EQ(font.glyphOfCodePoint.at(0xE9), 1);
    EXPECT_EQ(font.glyphOfCodePoint.count(U'e'), 0u);  // only inside a sequence

    // Not UTF-8: an overlong "A", a surrogate, a value beyond U+10FFFF.
    const std::vector<std::vector<std::uint8_t>> badEntries = {
        {0xC1, 0x81}, {0xED, 0xA0, 0x80}, {0xF4, 0x90, 0x80, 0x80}};
    for (const auto& bad : badEntries) {
        // Keeps the valid header and glyphs and replaces only the table. The entry for glyph 1 is
        // valid, so the refusal can come only from the bad bytes.
        std::vector<std::uint8_t> font2(psf2.begin(), psf2.begin() + 32 + 2 * 16);
        font2.insert(font2.end(), bad.begin(), bad.end());
        font2.insert(font2.end(), {0xFF, 'B', 0xFF});
        EXPECT_FALSE(readPsfFont(font2, font, error)) << int(bad[0]);
    }

    // Cut short anywhere, the font is refused with a reason instead of being read past its end.
    for (const auto* data : {&psf1, &psf2})
        for (std::size_t length :
             {std::size_t(0), std::size_t(3), std::size_t(40), data->size() - 1}) {
            // The lengths cut at different places: nothing at all, inside either header, among the
            // glyph rows, and in the table with just the last end mark incomplete.
            const std::vector<std::uint8_t> cut(data->begin(),
                                                data->begin() + std::ptrdiff_t(length));
            EXPECT_FALSE(readPsfFont(cut, font, error)) << length;
            EXPECT_FALSE(error.empty());
        }
}

TEST_P(FontReader, TheEmbeddedFontGivesDistinctGlyphsForPrintableAscii) {
    std::set<std::vector<std::uint8_t>> shapes;
    for (int c = 0x21; c < 0x7F; ++c) {
        const std::uint8_t* glyph = glyphFor(static_cast<unsigned char>(c));
        // The rows are copied so that the set compares shapes; comparing pointers would find each
        // glyph distinct even if two looked the same.
        shapes.insert(std::vector<std::uint8_t>(glyph, glyph + 16));
    }
    // The set drops duplicates, so it reaches 127 - 33 = 94 only if no two characters share a
    // shape.
    EXPECT_EQ(shapes.size(), 0x7Fu - 0x21u);
    // The space is left out of the loop and checked here: all its 16 rows must be without ink.
    const std::uint8_t* space = glyphFor(' ');
    EXPECT_EQ(std::vector<std::uint8_t>(space, space + 16), std::vector<std::uint8_t>(16, 0));
}

}  // namespace
