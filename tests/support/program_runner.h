// Runs the program, or a part of it, on a fresh virtual machine, as any of the four programs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chase/chase.h"
#include "platform/key_strings.h"
#include "platform/virtual/virtual_machine.h"
#include "services/profile.h"
#include "texts/message_table.h"

// The layers' namespaces, for the tests' using-directives.
namespace chase {}
namespace console {}
namespace services {}
namespace sound {}

// One of the four programs: a profile with an edition.
struct ProgramUnderTest {
    std::string name;
    chase::ProgramParts parts;
};
// Test names and messages show the program by its name.
void PrintTo(const ProgramUnderTest& program, std::ostream* out);
// Strict English, strict Dutch, lenient English and lenient Dutch.
const std::vector<ProgramUnderTest>& everyProgram();
// The strict and the lenient profile, with English texts: for what the texts do not touch.
const std::vector<ProgramUnderTest>& everyProfile();
// The program the test runs now: a test of every program sets it, the others leave strict English.
const ProgramUnderTest& programUnderTest();
bool strictProfileUnderTest();
// The figure of the profile under test.
template <typename T>
T perProfile(T strict, T lenient) {
    return strictProfileUnderTest() ? strict : lenient;
}
const texts::MessageTable& textsUnderTest();

// The parts of a program with this profile (and, where it does not matter, English texts).
chase::ProgramParts partsWith(const services::Profile& profile,
                              const texts::MessageTable& edition = texts::english);

// Fresh machine, services and program state at the given time of day, for the program under
// test or for the given parts.
void freshProgram(double timeOfDaySeconds = 43200);
void freshProgram(const chase::ProgramParts& parts, double timeOfDaySeconds = 43200);

// Tests of behaviour that every program shares: each runs once per program (or per profile,
// instantiated with everyProfile()), on a fresh one.
// The program is under test from the fixture's construction to its destruction, so that a
// fixture's own SetUp runs with it too.
class EveryProgram : public ::testing::TestWithParam<ProgramUnderTest> {
  protected:
    EveryProgram();
    ~EveryProgram() override;
    void SetUp() override;
};
std::string programName(const ::testing::TestParamInfo<ProgramUnderTest>& info);
// Declares Suite as a suite of tests of every program.
#define TESTS_OF_EVERY_PROGRAM(Suite)     \
    class Suite : public EveryProgram {}; \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::ValuesIn(everyProgram()), programName)
// Declares Suite as a suite of tests of both profiles.
#define TESTS_OF_EVERY_PROFILE(Suite)     \
    class Suite : public EveryProgram {}; \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::ValuesIn(everyProfile()), programName)

enum class RunEnd { programEnded, scriptEnded, failed };

struct RunResult {
    RunEnd end;
    std::string failure;  // the message when the program stopped on a programming error
};

// Runs the routine until it returns or the program ends; returns how it ended.
RunResult runRoutine(const std::function<void()>& routine);
// The whole program from its entry.
RunResult runProgram();
// The program from the image loop on, with the screen open and the defaults set.
RunResult runImageLoop();

// The colour numbers on the screen now, 640 × 480.
std::string screenSnapshot();
int countPixels(int colour);

// The key strings, as the tests type them.
inline const std::string escKey(keys::escape), enterKey(keys::enter), backspaceKey(keys::backspace),
    tabKey(keys::tab), spaceKey(keys::space), f1Key(keys::f1), f2Key(keys::f2), f3Key(keys::f3),
    f4Key(keys::f4), upKey(keys::up), leftKey(keys::left);

// A float's bits and back (std::bit_cast is missing from the web toolchain's library).
inline std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline float floatOfBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Timer periods in seconds.
inline constexpr double clockTickSeconds =
    double(machine::cyclesPerClockTick) / double(machine::timerHz);
inline constexpr double playerTickSeconds =
    double(machine::cyclesPerPlayerTick) / double(machine::timerHz);
