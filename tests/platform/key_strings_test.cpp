// The key strings against the PC's character codes and scan codes, written out as numbers.
#include "platform/key_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Compares each key string constant, and the strings made for Ctrl and Alt with a letter, with the
// numbers a PC program expects. A key with a character code is one character; the others are a
// zero character followed by the scan code, so F1 is 0 then 59. The pair is built from a character
// list because a C string would end at that zero.
std::string scanCode(int code) {
    return std::string{'\0', char(code)};
}

// The scan codes follow the keyboard's layout, not a simple count: F1 to F10 run from 59 to 68 but
// F11 jumps to 133, and left and right are 75 and 77. Alt with a letter goes by the key's place
// too, so Q has 16 and A has 30, while Ctrl goes by the alphabet, from 1 for A to 26 for Z.
TEST(KeyStrings, CharacterCodesAndScanCodesOfThePc) {
    const struct {
        const char* name;
        std::string keyString;
        std::string expected;
    } cases[] = {
        {"ESC", std::string(keys::escape), std::string(1, char(27))},
        {"ENTER", std::string(keys::enter), std::string(1, char(13))},
        {"Backspace", std::string(keys::backspace), std::string(1, char(8))},
        {"Tab", std::string(keys::tab), std::string(1, char(9))},
        {"SPACE", std::string(keys::space), std::string(1, char(32))},
        {"F1", std::string(keys::f1), scanCode(59)},
        {"F2", std::string(keys::f2), scanCode(60)},
        {"F3", std::string(keys::f3), scanCode(61)},
        {"F4", std::string(keys::f4), scanCode(62)},
        {"F5", std::string(keys::f5), scanCode(63)},
        {"F6", std::string(keys::f6), scanCode(64)},
        {"F7", std::string(keys::f7), scanCode(65)},
        {"F8", std::string(keys::f8), scanCode(66)},
        {"F9", std::string(keys::f9), scanCode(67)},
        {"F10", std::string(keys::f10), scanCode(68)},
        {"F11", std::string(keys::f11), scanCode(133)},
        {"F12", std::string(keys::f12), scanCode(134)},
        {"Home", std::string(keys::home), scanCode(71)},
        {"up", std::string(keys::up), scanCode(72)},
        {"Page Up", std::string(keys::pageUp), scanCode(73)},
        {"left", std::string(keys::left), scanCode(75)},
        {"right", std::string(keys::right), scanCode(77)},
        {"End", std::string(keys::end), scanCode(79)},
        {"down", std::string(keys::down), scanCode(80)},
        {"Page Down", std::string(keys::pageDown), scanCode(81)},
        {"Insert", std::string(keys::insert), scanCode(82)},
        {"Delete", std::string(keys::del), scanCode(83)},
        {"Ctrl+A", keys::ctrlLetter('a'), std::string(1, char(1))},
        {"Ctrl+Z", keys::ctrlLetter('z'), std::string(1, char(26))},
        {"Alt+A", keys::altLetter('a'), scanCode(30)},
        {"Alt+Q", keys::altLetter('q'), scanCode(16)},
        {"Alt+M", keys::altLetter('m'), scanCode(50)},
        {"Alt+Z", keys::altLetter('z'), scanCode(44)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.keyString, c.expected) << c.name;
}

}  // namespace
