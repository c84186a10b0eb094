// The intro on the virtual machine: the picture cell by cell and dot by dot, the blinking
// prompt and its timing, and what the key that ends the intro does.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "program_runner.h"
#include "services/font.h"
#include "services/keyboard.h"
#include "texts/message_table.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

using virtual_machine::pixel;

constexpr double noon = 43200;

struct Dot {
    int x, y, colour;
};

// The 73 dots in drawing order, worked out in double precision.
std::vector<Dot> expectedDots() {
    const int colours[7] = {10, 13, 9, 12, 15, 11, 14};
    std::vector<Dot> dots;
    for (int k = 0; k <= 72; ++k) {
        const double theta = 5 * k * std::numbers::pi / 180;
        dots.push_back({int(std::lround(200 * std::cos(theta) + 320)),
                        int(std::lround(200 * std::sin(theta) + 240)), colours[k % 7]});
    }
    return dots;
}

struct PlacedText {
    int row, column;
    std::string_view text;
    int colour;
};

// Every text of the intro except the key prompt, where the edition's layout puts it.
std::vector<PlacedText> introTexts() {
    const texts::MessageTable& t = textsUnderTest();
    std::vector<PlacedText> texts = {{6, 1, t.titleLine, 11}};
    for (int i = 0; i < 4; ++i)
        texts.push_back({8 + i, 1, t.descriptionLines[i], 3});
    for (int i = 0; i < 7; ++i)
        texts.push_back({13 + i, 1, t.keyLines[i], 7});
    texts.push_back({21, 1, t.defaultsLine, 7});
    texts.push_back({24, 27, t.creditsLine, 14});
    return texts;
}

using Screen = std::vector<std::uint8_t>;

void renderText(Screen& screen, const PlacedText& placed) {
    for (std::size_t i = 0; i < placed.text.size(); ++i) {
        const std::uint8_t* glyph = glyphFor(static_cast<unsigned char>(placed.text[i]));
        const int left = (placed.column - 1 + int(i)) * 8, top = (placed.row - 1) * 16;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                screen[(top + y) * 640 + left + x] =
                    (glyph[y] & (0x80 >> x)) != 0 ? std::uint8_t(placed.colour) : 0;
    }
}

// The whole intro picture: texts, then the dots over them, then the prompt over the dots.
Screen expectedIntro(int promptColour) {
    Screen screen(640 * 480, 0);
    for (const PlacedText& placed : introTexts())
        renderText(screen, placed);
    for (const Dot& dot : expectedDots())
        screen[dot.y * 640 + dot.x] = std::uint8_t(dot.colour);
    renderText(screen, {27, 28, textsUnderTest().keyPrompt, promptColour});
    return screen;
}

// The text cells in which the screen differs from the expected one, as "row,column" names.
std::vector<std::string> differingCells(const Screen& expected) {
    std::vector<std::string> cells;
    for (int row = 1; row <= 30; ++row)
        for (int column = 1; column <= 80; ++column) {
            bool differs = false;
            for (int y = (row - 1) * 16; y < row * 16 && !differs; ++y)
                for (int x = (column - 1) * 8; x < column * 8 && !differs; ++x)
                    differs = pixel(x, y) != expected[y * 640 + x];
            if (differs) cells.push_back(std::to_string(row) + "," + std::to_string(column));
        }
    return cells;
}

bool promptCellLit() {
    for (int y = 26 * 16; y < 27 * 16; ++y)
        for (int x = 27 * 8; x < 28 * 8; ++x)
            if (pixel(x, y) != 0) return true;
    return false;
}

// Runs the intro alone at the time of day with keys typed at the given seconds; a wait that
// would pass scriptEnd stops it there.
RunResult runIntro(const std::vector<std::pair<std::string, double>>& keys, double scriptEnd,
                   double timeOfDay = noon) {
    freshProgram(timeOfDay);
    for (const auto& [key, at] : keys)
        virtual_machine::typeKey(key, at);
    virtual_machine::endScriptAt(scriptEnd);
    return runRoutine([] { showIntroScreen(); });
}

// When the key prompt is first printed: after the opening tune has been handed to the player.
// Found once for each program: the profiles hold the intro for different times.
double promptShownAt() {
    static std::map<std::string, double> shownAtOf;
    const std::string& program = programUnderTest().name;
    if (const auto known = shownAtOf.find(program); known != shownAtOf.end()) return known->second;
    double notYet = 0, shown = 3;
    runIntro({}, shown);
    EXPECT_TRUE(promptCellLit()) << "no prompt within 3 s";
    for (int step = 0; step < 24; ++step) {
        const double middle = (notYet + shown) / 2;
        runIntro({}, middle);
        (promptCellLit() ? shown : notYet) = middle;
    }
    return shownAtOf[program] = shown;
}

// The prompt has been shown for so many half seconds, as the clock measures them: the clock
// reads in steps of up to one system clock tick, so each may come out that much longer, and
// the first, which starts anywhere within a step, also that much shorter.
void expectHalfSeconds(double shownFor, int halfSeconds) {
    constexpr double clockStep = 0.056;
    EXPECT_GE(shownFor, halfSeconds * 0.5 - clockStep);
    EXPECT_LE(shownFor, halfSeconds * (0.5 + clockStep));
}

}  // namespace

TESTS_OF_EVERY_PROGRAM(IntroScreen);

TEST_P(IntroScreen, PictureIsTextsAndDotsCellByCell) {
    ASSERT_EQ(runIntro({{"x", 0}}, 10).end, RunEnd::scriptEnded);
    const std::vector<std::string> cells = differingCells(expectedIntro(11));
    EXPECT_TRUE(cells.empty()) << cells.size() << " cells differ, the first at " << cells[0];
}

TEST_P(IntroScreen, DotsRunClockwiseInTheirColours) {
    ASSERT_EQ(runIntro({{"x", 0}}, 10).end, RunEnd::scriptEnded);
    EXPECT_EQ(pixel(520, 240), 9) << "the dot at 360 degrees covers the first one";
    EXPECT_EQ(pixel(320, 440), 15);
    EXPECT_EQ(pixel(120, 240), 13);
    EXPECT_EQ(pixel(320, 40), 11);
    // The prompt's cells cover the dots at 110 and 115 degrees.
    EXPECT_NE(pixel(252, 428), 13);
    EXPECT_NE(pixel(235, 421), 9);
}

TEST_P(IntroScreen, RingCovers72PixelsUntilThePromptErasesTwo) {
    std::set<std::pair<int, int>> positions;
    for (const Dot& dot : expectedDots())
        positions.insert({dot.x, dot.y});
    ASSERT_EQ(positions.size(), 72u);
    const double shownAt = promptShownAt();
    ASSERT_GT(shownAt, 0.01) << "the opening tune holds the intro";
    runIntro({}, shownAt / 2);
    ASSERT_FALSE(promptCellLit());
    Screen beforePrompt(640 * 480, 0);
    for (const PlacedText& placed : introTexts())
        renderText(beforePrompt, placed);
    for (const Dot& dot : expectedDots())
        beforePrompt[dot.y * 640 + dot.x] = std::uint8_t(dot.colour);
    const std::vector<std::string> cells = differingCells(beforePrompt);
    EXPECT_TRUE(cells.empty()) << cells.size() << " cells differ, the first at " << cells[0];
    EXPECT_EQ(pixel(252, 428), 13) << "the dot at 110 degrees";
    EXPECT_EQ(pixel(235, 421), 9) << "the dot at 115 degrees";
}

TEST_P(IntroScreen, PromptBlinksInPlaceAndTheDotsStayErased) {
    const double shownAt = promptShownAt();
    // Each half second in the middle: colour 11 first, then 5 and 11 in turn.
    for (const auto& [after, colour] : {std::pair{0.25, 11}, {0.75, 5}, {1.25, 11}, {1.75, 5}}) {
        SCOPED_TRACE(after);
        EXPECT_EQ(runIntro({}, shownAt + after).end, RunEnd::scriptEnded);
        const std::vector<std::string> cells = differingCells(expectedIntro(colour));
        EXPECT_TRUE(cells.empty()) << cells.size() << " cells differ, the first at " << cells[0];
    }
}

TEST_P(IntroScreen, KeyEndsTheIntroAtTheEndOfAHalfSecondOfPrompt) {
    const double shownAt = promptShownAt();
    // Typed before the intro, while it draws, and during the first and second half second.
    const struct {
        double typedAt;
        int halfSeconds;
    } cases[] = {{0, 1}, {shownAt / 2, 1}, {shownAt + 0.2, 1}, {shownAt + 0.7, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typedAt);
        const RunResult result = runIntro({{"x", c.typedAt}}, 10);
        EXPECT_EQ(result.end, RunEnd::scriptEnded);
        expectHalfSeconds(virtual_machine::nowSeconds() - shownAt, c.halfSeconds);
        EXPECT_EQ(keysWaiting(), 0);
    }
}

TEST_P(IntroScreen, HalfSecondAcrossMidnightEndsOnTime) {
    const double shownAt = promptShownAt();
    // Midnight falls in the middle of the prompt's second half second.
    const double timeOfDay = 86400 - shownAt - 0.75;
    for (const double start : {noon, timeOfDay}) {
        SCOPED_TRACE(start);
        runIntro({{"x", shownAt + 1.2}}, 10, start);
        expectHalfSeconds(virtual_machine::nowSeconds() - shownAt, 3);
    }
}

TEST_P(IntroScreen, TakesOnlyOneKey) {
    runIntro({{"a", 0}, {"b", 0}, {std::string(keys::f1), 0}}, 10);
    EXPECT_EQ(keysWaiting(), 2);
    EXPECT_EQ(pollKey(), "b");
    EXPECT_EQ(pollKey(), keys::f1);
}

TEST_P(IntroScreen, EscEndsTheProgramBeforeAnyImage) {
    const double shownAt = promptShownAt();
    const struct {
        double typedAt;
        int halfSeconds, promptColour;
    } cases[] = {{0, 1, 11}, {shownAt + 0.7, 2, 5}};
    for (const auto& [typedAt, halfSeconds, promptColour] : cases) {
        SCOPED_TRACE(typedAt);
        freshProgram(noon);
        virtual_machine::typeKey(std::string(keys::escape), typedAt);
        virtual_machine::endScriptAt(10);
        EXPECT_EQ(runProgram().end, RunEnd::programEnded);
        const std::vector<std::string> cells = differingCells(expectedIntro(promptColour));
        EXPECT_TRUE(cells.empty()) << cells.size() << " cells differ, the first at " << cells[0];
        expectHalfSeconds(virtual_machine::nowSeconds() - shownAt, halfSeconds);
    }
}

TEST_P(IntroScreen, WindowTitleIsTheEditionsTitleLine) {
    freshProgram(noon);
    virtual_machine::typeKey(std::string(keys::escape), 0);
    runProgram();
    const std::string_view title = textsUnderTest().titleLine;
    EXPECT_EQ(virtual_machine::windowTitle(), title.substr(title.find_first_not_of(' ')));
}

TEST_P(IntroScreen, CommandKeysOnlyEndTheIntro) {
    // The first image, when the given key ended the intro.
    const double shownAt = promptShownAt();
    const auto firstImageAfter = [shownAt](const std::string& key) {
        freshProgram(noon);
        virtual_machine::typeKey(key, 0);
        virtual_machine::endScriptAt(shownAt + 0.8);
        EXPECT_EQ(runProgram().end, RunEnd::scriptEnded);
        return screenSnapshot();
    };
    const auto expectDefaults = [] {
        EXPECT_EQ(state.ringPoints, 10);
        EXPECT_EQ(state.tracePoints, 1000);
        EXPECT_EQ(state.alpha, 0.95f);
        EXPECT_EQ(state.showInitialRing, 1);
        EXPECT_EQ(state.showRings, 1);
        EXPECT_EQ(state.showChasePaths, 0);
        EXPECT_EQ(state.showFinalRing, 1);
        EXPECT_EQ(state.retraceRing, 0);
        EXPECT_EQ(state.retracePhase, 0);
        EXPECT_EQ(state.waitAfterImage, 0);
        EXPECT_EQ(keysWaiting(), 0);
    };
    // A letter would switch the wait on after an image; at the intro it does nothing either.
    const std::string plainImage = firstImageAfter("x");
    EXPECT_GT(countPixels(12), 0) << "no final ring: the first image was not drawn";
    expectDefaults();
    for (const std::string_view key : {keys::space, keys::enter, keys::f1, keys::f2}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(firstImageAfter(std::string(key)) == plainImage) << "the first image differs";
        expectDefaults();
    }
}
