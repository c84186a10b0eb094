// ENTER after an image: the three questions with their defaults, ranges, beeps and clearing,
// the new arrays and the rounding of the trace points.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "platform/machine.h"
#include "program_runner.h"
#include "screen_text.h"
#include "services/clock_random.h"
#include "services/screen.h"
#include "texts/message_table.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

// D of octave 4: 1175 Hz as the divisor 1015 gives it, or the lenient divisor 1004, 1188.4 Hz.
double beepHz() {
    return perProfile(1175.0, double(machine::nominalTimerHz) / 1004);
}

// A prompt and its answer as rowText shows them.
std::string shown(std::string_view prompt, const std::string& answer = "") {
    std::string text = std::string(prompt) + answer;
    return text.erase(text.find_last_not_of(' ') + 1);
}
// A prompt waiting for its answer: the cursor stands right after the final space.
std::string waiting(std::string_view prompt) {
    return std::string(prompt) + textCursorMark;
}

// Types the answers in turn, each ended by ENTER, one a second from 1 s on.
void typeAnswers(const std::vector<std::string>& answers) {
    for (std::size_t a = 0; a < answers.size(); ++a) {
        const double at = 1 + double(a);
        for (std::size_t i = 0; i < answers[a].size(); ++i)
            virtual_machine::typeKey(std::string(1, answers[a][i]), at + 0.01 * double(i));
        virtual_machine::typeKey(enterKey, at + 0.01 * double(answers[a].size()));
    }
}

// When each beep began, in seconds, from the tone log.
std::vector<double> beepStarts() {
    std::vector<double> starts;
    for (const auto& change : virtual_machine::toneLog())
        if (std::fabs(change.frequencyHz - beepHz()) < beepHz() * 0.003)
            starts.push_back(double(change.playerTick * machine::cyclesPerPlayerTick) /
                             double(machine::timerHz));
    return starts;
}

// Runs the entry on an image's screen with the answers typed; true when it returned. The tone
// player then gets a second to play the beeps still queued. A stop 0.2 s after the last
// answer finds the next prompt with its cursor shown.
bool enter(const std::vector<std::string>& answers, double stopAt = 0) {
    freshProgram();
    startDefaults();
    typeAnswers(answers);
    virtual_machine::endScriptAt(stopAt != 0 ? stopAt : double(answers.size()) + 3);
    bool returned = false;
    runRoutine([&] {
        openScreen();
        drawLine(0, 0, 639, 479, 12);  // the image before
        setTextColour(15);
        enterParameters();
        returned = true;
        machine::sleepUntil(machine::timerCycles() + virtual_machine::cyclesFromSeconds(1));
    });
    return returned;
}

TESTS_OF_EVERY_PROGRAM(EnterParameters);

TEST_P(EnterParameters, DefaultsRangesAndRounding) {
    const struct {
        const char* name;
        std::vector<std::string> answers;  // ring points, trace points, alpha, with retries
        float ringPoints, tracePoints, alpha;
        std::size_t arraySize;
        std::size_t beeps;
    } cases[] = {
        // clang-format off
        //                                                                       ring   trace   alpha  size beeps
        {"empty answers give the defaults",             {"", "", ""},              10,   1000,   0.95f,   11, 1},
        {"0 gives the defaults",                        {"0", "0", "0"},           10,   1000,   0.95f,   11, 1},
        {"3 points: 1000 becomes 999",                  {"3", "1000", "0.5"},       3,    999,   0.5f,     4, 1},
        {"7 points: 1000 becomes 994",                  {"7", "1000", "0.999"},     7,    994,   0.999f,   8, 1},
        {"100 points: 150 becomes 100",                 {"100", "150", "0.0001"}, 100,    100,   0.0001f, 101, 1},
        {"3 points: 100 becomes 99, not asked again",   {"3", "100", ""},           3,     99,   0.95f,    4, 1},
        {"10 points: 1000 stays",                       {"10", "1000", ""},        10,   1000,   0.95f,   11, 1},
        {"3.5 points are kept, arrays to 4",            {"3.5", "1000", ""},        3.5f, 997.5f, 0.95f,   5, 1},
        {"4.5 points: arrays to 4, halves to even",     {"4.5", "1000", ""},        4.5f, 999,   0.95f,    5, 1},
        {"2.9, 100.1 and -5 points are refused",        {"2.9", "100.1", "-5", "4", "", ""},        4,  1000, 0.95f,  5, 4},
        {"99.9, 10001 and -1 trace points are refused", {"10", "99.9", "10001", "-1", "10000", ""}, 10, 10000, 0.95f, 11, 4},
        {"alpha 1, -0.5 and 1.5 are refused",           {"", "", "1", "-0.5", "1.5", "0.25"},       10,  1000, 0.25f, 11, 4},
        // clang-format on
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(enter(c.answers)) << c.name;
        EXPECT_EQ(state.ringPoints, c.ringPoints) << c.name;
        EXPECT_EQ(state.tracePoints, c.tracePoints) << c.name;
        EXPECT_EQ(state.alpha, c.alpha) << c.name;
        EXPECT_EQ(state.retracePhase, 1) << c.name;
        for (const auto* array : {&state.ringX, &state.ringY, &state.prevRingX, &state.prevRingY,
                                  &state.startRingX, &state.startRingY})
            EXPECT_EQ(array->size(), c.arraySize) << c.name;
        EXPECT_EQ(beepStarts().size(), c.beeps) << c.name;
        EXPECT_EQ(countPixels(0), 640 * 480) << c.name << ": the screen is cleared at the end";
        EXPECT_EQ(textCursor().row, 1) << c.name;
        EXPECT_EQ(textCursor().column, 1) << c.name;
    }
}

TEST_P(EnterParameters, BeepsBeforeEveryRingPromptAndAfterEveryRefusedAnswerOnly) {
    // Answers at 1, 2, ... s: ring 2 (refused), 5; trace 50 (refused), 500; alpha 2 (refused), 0.5.
    ASSERT_TRUE(enter({"2", "5", "50", "500", "2", "0.5"}));
    const std::vector<double> expected = {0, 1, 3, 5};
    const std::vector<double> starts = beepStarts();
    ASSERT_EQ(starts.size(), expected.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_GE(starts[i], expected[i]) << "beep " << i;
        EXPECT_LT(starts[i], expected[i] + 0.1) << "beep " << i;
    }
}

TEST_P(EnterParameters, ARefusedRingPointsAnswerClearsTheScreenAndAsksAgainAtRow1) {
    const texts::MessageTable& texts = textsUnderTest();
    EXPECT_FALSE(enter({"2.9"}, 1.2));
    EXPECT_EQ(rowText(1), waiting(texts.ringPointsPrompt));
    EXPECT_EQ(rowColour(1), 15);
    EXPECT_EQ(countPixels(0) + countPixels(15), 640 * 480) << "nothing but the prompt";
    EXPECT_EQ(rowText(2), "");
}

TEST_P(EnterParameters, RefusedTraceAndAlphaAnswersAskAgainOnTheNextRow) {
    const texts::MessageTable& texts = textsUnderTest();
    EXPECT_FALSE(enter({"5", "99.9", "10001", "500", "1"}, 5.2));
    const std::vector<std::string> rows = {
        shown(texts.ringPointsPrompt, "5"),      shown(texts.tracePointsPrompt, "99.9"),
        shown(texts.tracePointsPrompt, "10001"), shown(texts.tracePointsPrompt, "500"),
        shown(texts.alphaPrompt, "1"),           waiting(texts.alphaPrompt),
    };
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rowText(int(r) + 1), rows[r]) << "row " << r + 1;
    EXPECT_EQ(state.tracePoints, 500);
}

TEST_P(EnterParameters, TextThatIsNotANumberIsHandledByThePromptWithoutABeep) {
    const texts::MessageTable& texts = textsUnderTest();
    EXPECT_FALSE(enter({"5", "abc"}, 2.2));
    const std::vector<std::string> strictRows = {
        shown(texts.ringPointsPrompt, "5"),
        shown(texts.tracePointsPrompt, "abc"),
        "",
        "Redo from start",
        waiting(texts.tracePointsPrompt),
    };
    // Letters alone count as 0: the default is taken and alpha is asked next.
    const std::vector<std::string> lenientRows = {
        shown(texts.ringPointsPrompt, "5"),
        shown(texts.tracePointsPrompt, "abc"),
        waiting(texts.alphaPrompt),
    };
    const std::vector<std::string>& rows = perProfile(strictRows, lenientRows);
    if (!strictProfileUnderTest()) {
        EXPECT_EQ(state.tracePoints, 1000);
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rowText(int(r) + 1), rows[r]) << "row " << r + 1;
    EXPECT_EQ(rowText(int(rows.size()) + 1), "");
    EXPECT_EQ(beepStarts().size(), 1u) << "only the first prompt's";
}

TEST_P(EnterParameters, TheNextImageStartsANewRingEvenWhenRetracing) {
    freshProgram();
    typeAnswers({"3", "", ""});
    virtual_machine::endScriptAt(10);
    const RunResult run = runRoutine([] {
        openScreen();
        startDefaults();
        state.retraceRing = 1;
        state.retracePhase = 0;  // without the entry, the next image would retrace
        EXPECT_EQ(handleKey(enterKey), KeyOutcome::startNextPass);
        seedRandom(secondsSinceMidnight());
        runChase();
    });
    EXPECT_TRUE(run.failure.empty()) << run.failure;
    EXPECT_EQ(state.retracePhase, 0);
    EXPECT_EQ(state.startRingX.size(), 4u);
    for (int i = 1; i <= 3; ++i)
        EXPECT_NE(state.startRingX[i], 0) << "point " << i << " of the new ring";
    EXPECT_GT(countPixels(12), 0) << "the final ring";
}

TEST_P(EnterParameters, EnterInTheImageLoopTakesTheAnswersForTheNextImages) {
    freshProgram();
    // The first image is drawn at once; ENTER ends its pause.
    virtual_machine::typeKey(enterKey, 0.5);
    for (const auto& [text, at] :
         std::vector<std::pair<std::string, double>>{{"3", 1}, {"1000", 2}, {"0.9", 3}}) {
        for (std::size_t i = 0; i < text.size(); ++i)
            virtual_machine::typeKey(std::string(1, text[i]), at + 0.01 * double(i));
        virtual_machine::typeKey(enterKey, at + 0.5);
    }
    virtual_machine::endScriptAt(4.2);
    EXPECT_EQ(runImageLoop().end, RunEnd::scriptEnded);
    EXPECT_EQ(state.ringPoints, 3);
    EXPECT_EQ(state.tracePoints, 999);
    EXPECT_EQ(state.alpha, 0.9f);
    EXPECT_EQ(state.retracePhase, 0) << "an image was drawn after the entry";
    EXPECT_GT(countPixels(12), 0);
    EXPECT_EQ(rowText(1), "") << "the prompts are gone";
}

}  // namespace
