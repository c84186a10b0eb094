// The lenient numeric prompt: the number a line begins with, otherwise 0, and no messages.
#include "services/number_prompt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../common/screen_text.h"
#include "program_runner.h"
#include "services/context.h"
#include "services/lenient_profile.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

// A table checks the conversion of a line to a float on its own, and a fixture then types keys
// into the virtual machine and takes the answer from inputNumber, which also covers what is left
// on the screen. The fixture starts each test with a fresh lenient program and an open screen.
TEST(ReadLenientNumber, ReadsTheNumberTheLineBeginsWithOrGivesZero) {
    const struct {
        std::string line;
        float value;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"0", 0},
        {" 12 ", 12},
        {"\t 12", 12},
        {"-3", -3},
        {"+7", 7},
        {"0.95", floatOfBits(0x3F733333u)},
        {"-.5", -0.5f},
        {"abc", 0},
        {"12abc", 12},
        {"0.5x", 0.5f},
        {"1,2", 1},
        {"1 2", 1},
        {"1.2.3", 1.2f},
        {"1d2", 100},
        {"1D-2", 0.01f},
        {"2.5E+1", 25},
        {"1e", 1},
        {"1e+", 1},
        {"1ex", 1},
        {"-", 0},
        {".", 0},
        {"- 5", 0},
        {"0x10", 0},
        {"inf", 0},
        {"nan", 0},
        {"1.0000000596046447753906251", floatOfBits(0x3F800001u)},
        {"1e39", FLT_MAX},
        {"-1e39", -FLT_MAX},
        {"1e-50", 0},
        {"7" + std::string(299, 'x'), 7},
        {std::string(299, '0') + "7", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bitsOf(lenient::readNumber(c.line)), bitsOf(c.value)) << '"' << c.line << '"';
}

class LenientPrompt : public ::testing::Test {
  protected:
    void SetUp() override {
        freshProgram(partsWith(lenientProfile));
        openScreen();
    }
    float ask(const std::vector<std::pair<std::string, double>>& keys) {
        for (const auto& [key, at] : keys)
            virtual_machine::typeKey(key, at);
        virtual_machine::endScriptAt(5);
        float value = -1;
        // Set only once inputNumber has come back, so a routine that ends early is reported here
        // and not just as a puzzling -1.
        bool returned = false;
        runRoutine([&] {
            value = inputNumber("N: ");
            returned = true;
        });
        EXPECT_TRUE(returned);
        return value;
    }
};

TEST_F(LenientPrompt, TextAfterTheNumberIsTakenWithoutAMessage) {
    EXPECT_EQ(ask({{"1", 0.1}, {"2", 0.2}, {"a", 0.3}, {"b", 0.4}, {"c", 0.5}, {enterKey, 0.6}}),
              12);
    // The echo keeps all that was typed, although only the 12 counts.
    EXPECT_EQ(rowText(1), "N: 12abc");
    for (int row = 2; row <= 29; ++row)
        EXPECT_EQ(rowText(row), "") << "row " << row;
    EXPECT_EQ(textCursor().row, 2);
    EXPECT_EQ(textCursor().column, 1);
}

}  // namespace
