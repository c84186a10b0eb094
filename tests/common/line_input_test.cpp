// Typing a number at the prompt: echo, editing keys, the blinking cursor, the longest line and
// the rows at the bottom of the text window. The same in both profiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "program_runner.h"
#include "screen_text.h"
#include "services/number_prompt.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    for (const char c : text)
        keys.emplace_back(1, c);
    return keys;
}

// Types the keys one after another, a little apart, so that the 15-key buffer never fills.
void typeInTurn(const std::vector<std::string>& keys, double from, double step = 0.01) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        virtual_machine::typeKey(keys[i], from + step * double(i));
}

class LineInput : public EveryProgram {
  protected:
    void SetUp() override {
        freshProgram();
        openScreen();
        virtual_machine::endScriptAt(60);
    }
    // Asks at (row, column) with the keys typed from 0.1 s on; false when it did not return.
    bool ask(const std::string& prompt, int row, int column, const std::vector<std::string>& keys,
             float& value) {
        typeInTurn(keys, 0.1);
        bool returned = false;
        runRoutine([&] {
            locate(row, column);
            value = inputNumber(prompt);
            returned = true;
        });
        return returned;
    }
    bool cursorBarAt(int row, int column, int colour) {
        const int left = (column - 1) * cellWidth, top = (row - 1) * cellHeight;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
                if (virtual_machine::pixel(left + x, top + y) != (y >= cellHeight - 2 ? colour : 0))
                    return false;
        return true;
    }
};
INSTANTIATE_TEST_SUITE_P(, LineInput, ::testing::ValuesIn(everyProgram()), programName);

TEST_P(LineInput, EchoesRightAfterThePromptInTheTextColourAndEndsOnTheNextRow) {
    setTextColour(14);
    float value = -1;
    ASSERT_TRUE(ask("Go: ", 3, 5, keysOf("42\r"), value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(rowText(3), "    Go: 42");
    EXPECT_EQ(rowColour(3), 14);
    EXPECT_EQ(textCursor().row, 4);
    EXPECT_EQ(textCursor().column, 1);
}

TEST_P(LineInput, BackspaceRemovesTheLastCharacterAndOtherKeysAreIgnored) {
    const struct {
        const char* name;
        std::vector<std::string> keys;
        float value;
    } cases[] = {
        {"backspace", {"1", "9", backspaceKey, "2", enterKey}, 12},
        {"backspace on an empty line", {backspaceKey, backspaceKey, "5", enterKey}, 5},
        {"backspace back to nothing", {"7", backspaceKey, enterKey}, 0},
        {"function key, tab and control characters",
         {"1", f1Key, tabKey, "\x01", "2", enterKey},
         12},
    };
    for (const auto& c : cases) {
        SetUp();
        float value = -1;
        ASSERT_TRUE(ask("N: ", 1, 1, c.keys, value)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        const std::string shown = c.value == 0 ? "N:" : "N: " + std::to_string(int(c.value));
        EXPECT_EQ(rowText(1), shown) << c.name;
    }
}

// Only the lenient profile edits with them: the left arrow removes the last character, ESC
// clears the line. The strict profile ignores both.
TEST_P(LineInput, LeftArrowAndEscapeEditTheLineInTheLenientProfile) {
    float value = -1;
    ASSERT_TRUE(ask("N: ", 1, 1, {"9", "9", escKey, "1", "2", "3", leftKey, enterKey}, value));
    EXPECT_EQ(value, perProfile(99123.0f, 12.0f));
    EXPECT_EQ(rowText(1), perProfile<std::string>("N: 99123", "N: 12"));
    EXPECT_EQ(textCursor().row, 2);
}

TEST_P(LineInput, TheCursorBlinksInTheCellOfTheNextCharacter) {
    // "7" lands at 0.1 s in column 4; the cursor restarts there, on for 4 clock ticks
    // (0.2197 s), off for as long, and so on.
    const struct {
        double at;
        int column;
        bool shown;
    } samples[] = {
        // clang-format off
        {0.05, 4, true},
        {0.05, 5, false},
        {0.2,  5, true},
        {0.43, 5, false},
        {0.65, 5, true},
        {0.65, 4, false},
        // clang-format on
    };
    for (const auto& s : samples) {
        SetUp();
        setTextColour(11);
        virtual_machine::endScriptAt(s.at);
        float value = 0;
        EXPECT_FALSE(ask("N: ", 1, 1, {"7"}, value));
        EXPECT_EQ(cursorBarAt(1, s.column, 11), s.shown) << "at " << s.at << " column " << s.column;
        if (s.at > 0.1) {
            EXPECT_EQ(cellCharacter(1, 4), '7');
        }
    }
}

TEST_P(LineInput, TakesAtMost255CharactersAndIgnoresTheKeysBeyond) {
    std::vector<std::string> keys(254, "0");
    keys.push_back("1");
    keys.insert(keys.end(), 45, "9");
    keys.push_back(enterKey);
    typeInTurn(keys, 0.1, 0.005);
    float value = -1;
    runRoutine([&] {
        locate(1, 1);
        value = inputNumber("N: ");
    });
    EXPECT_EQ(value, 1);
    // 3 + 255 characters: three full rows and 18 on the fourth.
    EXPECT_EQ(rowText(1), "N: " + std::string(77, '0'));
    EXPECT_EQ(rowText(3), std::string(80, '0'));
    EXPECT_EQ(rowText(4), std::string(17, '0') + "1");
    EXPECT_EQ(rowText(5), "");
    EXPECT_EQ(textCursor().row, 5);
    EXPECT_EQ(textCursor().column, 1);
}

TEST_P(LineInput, BackspaceGoesBackAcrossARowAndAFullRowNeedsNoExtraLine) {
    const std::string prompt = std::string(76, '-') + ": ";  // 78 characters
    const struct {
        std::vector<std::string> keys;
        float value;
        std::string row1, row2;
    } cases[] = {
        {{"1", "2", "3", backspaceKey, backspaceKey, "9", enterKey}, 19, prompt + "19", ""},
        {{"1", "2", "3", enterKey}, 123, prompt + "12", "3"},
        {{"1", "2", enterKey}, 12, prompt + "12", ""},
    };
    for (const auto& c : cases) {
        SetUp();
        float value = -1;
        ASSERT_TRUE(ask(prompt, 1, 1, c.keys, value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(rowText(1), c.row1);
        EXPECT_EQ(rowText(2), c.row2);
        EXPECT_EQ(rowText(3), "");
        EXPECT_EQ(textCursor().row, c.row2.empty() ? 2 : 3) << c.value;
        EXPECT_EQ(textCursor().column, 1);
    }
}

TEST_P(LineInput, OnRow29TheRowsScrollAsPrintLineScrolls) {
    locate(10, 1);
    printText("marker");
    float value = -1;
    ASSERT_TRUE(ask("N: ", 29, 1, keysOf("5\r"), value));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(rowText(9), "marker");
    EXPECT_EQ(rowText(28), "N: 5");
    EXPECT_EQ(rowText(29), "");
    EXPECT_EQ(textCursor().row, 29);
    EXPECT_EQ(textCursor().column, 1);
}

TEST_P(LineInput, AnAnswerThatWrapsOnRow29ScrollsAndTheCursorFollows) {
    const std::string prompt = std::string(73, 'p') + ": ";  // 75 characters
    // Stopped after "12345" filled row 29: the window has scrolled and the cursor waits at
    // column 1 of row 29.
    locate(10, 1);
    printText("marker");
    virtual_machine::endScriptAt(0.2);
    float value = -1;
    EXPECT_FALSE(ask(prompt, 29, 1, keysOf("12345"), value));
    EXPECT_EQ(rowText(28), prompt + "12345");
    EXPECT_TRUE(cursorBarAt(29, 1, 15));

    SetUp();
    locate(10, 1);
    printText("marker");
    ASSERT_TRUE(ask(prompt, 29, 1, keysOf("1234567890\r"), value));
    EXPECT_EQ(value, 1234567890.0f);
    EXPECT_EQ(rowText(8), "marker");
    EXPECT_EQ(rowText(27), prompt + "12345");
    EXPECT_EQ(rowText(28), "67890");
    EXPECT_EQ(rowText(29), "");
    EXPECT_EQ(textCursor().row, 29);
}

}  // namespace
