// The strict numeric prompt: exactly one number or nothing, and "Redo from start" otherwise.
#include "services/number_prompt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "../common/screen_text.h"
#include "program_runner.h"
#include "services/context.h"
#include "services/screen.h"
#include "services/strict_profile.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

// Each of the three tables covers one outcome: numbers with their value, refused lines, and
// well-formed numbers too large for single precision.
TEST(ReadStrictNumber, TakesExactlyOneDecimalNumberRoundedOnceToSingle) {
    const struct {
        std::string line;
        float value;
    } numbers[] = {
        {"", 0},
        {"     ", 0},
        {"0", 0},
        {" 12 ", 12},
        {"-3", -3},
        {"+7", 7},
        {"1.", 1},
        {".5", 0.5f},
        {"0.95", floatOfBits(0x3F733333u)},
        {"0.1", floatOfBits(0x3DCCCCCDu)},
        {"1d2", 100},
        {"1D-2", 0.01f},
        {"2.5E+1", 25},
        {"1e2", 100},
        // Exactly halfway between 1 and the next single: ties to even.
        {"1.000000059604644775390625", 1},
        // A hair above halfway: rounding through double first would give 1.
        {"1.0000000596046447753906251", floatOfBits(0x3F800001u)},
        // Just below the point where rounding reaches infinity.
        {"3.4028235677973366e38", FLT_MAX},
        {"-3.4028235677973366E38", -FLT_MAX},
        {"1.4e-45", floatOfBits(0x00000001u)},
        {"1e-50", 0},
        {std::string(299, '0') + "7", 7},
        {std::string(150, ' ') + "5" + std::string(149, ' '), 5},
    };
    for (const auto& c : numbers) {
        const strict::Reading reading = strict::readNumber(c.line);
        EXPECT_EQ(reading.outcome, strict::Outcome::number) << '"' << c.line << '"';
        // Comparing bits also tells 0 from -0, so a blank line and 1e-50 must both give positive
        // zero.
        EXPECT_EQ(bitsOf(reading.value), bitsOf(c.value)) << '"' << c.line << '"';
    }

    // The whole line has to be used up, an exponent letter needs digits after it, and only spaces
    // may surround the number: a tab is refused even at the ends.
    const std::string refused[] = {
        "-",     "+",    ".",   "-.",  "1e",    "1e+",  "e5",    "D2",   "abc",
        "12abc", "0.5x", "1,2", "1 2", "- 3",   "1..2", "1.2.3", "\t12", "12\t",
        "0x10",  "&H10", "inf", "nan", "1e5.5", "$5",   "5%",
    };
    for (const auto& line : refused)
        EXPECT_EQ(strict::readNumber(line).outcome, strict::Outcome::refused) << '"' << line << '"';

    // The third line is one unit in the last digit above the FLT_MAX line of the first table; the
    // limit, halfway between FLT_MAX and 2^128, lies between the two.
    for (const std::string& line : std::vector<std::string>{
             "1e39", "-1e39", "3.4028235677973367e38", "1" + std::string(60, '0')})
        EXPECT_EQ(strict::readNumber(line).outcome, strict::Outcome::overflow)
            << '"' << line << '"';
}

class StrictPrompt : public ::testing::Test {
  protected:
    void SetUp() override {
        freshProgram(partsWith(strictProfile));
        openScreen();
        setTextColour(14);
    }
    // Types each answer and ENTER, one answer a second from 0.5 s on.
    float ask(int row, const std::vector<std::string>& answers) {
        for (std::size_t a = 0; a < answers.size(); ++a) {
            // In the first test below, answer 1 (1e39) is typed from 1.50 to 1.53 s with ENTER at
            // 1.54 s. An answer of 100 characters or more would run into the next one.
            const double at = 0.5 + double(a);
            for (std::size_t i = 0; i < answers[a].size(); ++i)
                virtual_machine::typeKey(std::string(1, answers[a][i]), at + 0.01 * double(i));
            virtual_machine::typeKey(enterKey, at + 0.01 * double(answers[a].size()));
        }
        // With five answers the script ends at 10 s, 5.5 s after the last one began, so a prompt
        // still waiting is cut off there.
        virtual_machine::endScriptAt(double(answers.size()) + 5);
        float value = -1;
        // runRoutine reports a plain return and an exhausted script alike, so this flag is what
        // shows that the prompt came back.
        bool returned = false;
        runRoutine([&] {
            locate(row, 1);
            value = inputNumber("N: ");
            returned = true;
        });
        EXPECT_TRUE(returned);
        return value;
    }
};

TEST_F(StrictPrompt, ARefusedLineLeavesAnEmptyRowThenRedoFromStartThenTheSamePrompt) {
    EXPECT_EQ(ask(1, {"abc", "1e39", "12abc", "1,2", "7"}), 7);
    // The refusals take 3 + 4 + 3 + 3 rows, the overflow one more than the others for its message,
    // and the accepted answer 2: 15 rows, with the cursor on the last.
    const std::vector<std::string> rows = {
        "N: abc",   "", "Redo from start", "N: 1e39", "", "Overflow",        "Redo from start",
        "N: 12abc", "", "Redo from start", "N: 1,2",  "", "Redo from start", "N: 7",
        "",
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rowText(int(r) + 1), rows[r]) << "row " << r + 1;
        EXPECT_EQ(rowColour(int(r) + 1), rows[r].empty() ? 0 : 14) << "row " << r + 1;
    }
    EXPECT_EQ(textCursor().row, int(rows.size()));
    EXPECT_EQ(textCursor().column, 1);
}

TEST_F(StrictPrompt, ARefusalAtTheBottomScrollsTheRowsUp) {
    // Without scrolling the five rows would be 28 to 32; they end up three higher, at 25 to 29.
    EXPECT_EQ(ask(28, {"x", "3"}), 3);
    EXPECT_EQ(rowText(25), "N: x");
    EXPECT_EQ(rowText(26), "");
    EXPECT_EQ(rowText(27), "Redo from start");
    EXPECT_EQ(rowText(28), "N: 3");
    EXPECT_EQ(rowText(29), "");
    EXPECT_EQ(textCursor().row, 29);
}

}  // namespace
