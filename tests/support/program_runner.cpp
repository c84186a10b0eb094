/*
 * Puts a chosen program on a reset virtual machine, runs it or a part of it, and turns the
 * machine's exceptions into a RunResult. The parameterised fixture sets the shared current program
 * while it lives, and the helpers for profile, texts and a fresh start read it. Running a routine
 * resets nothing: call freshProgram first, or the routine carries on from the state the last one
 * left.
 */
#include "program_runner.h"

#include <algorithm>

#include "chase/chase.h"
#include "platform/machine.h"
#include "services/screen.h"

namespace {

// Not owned: it points at the running test's parameter and is null outside an EveryProgram
// fixture.
const ProgramUnderTest* current = nullptr;

}  // namespace

void PrintTo(const ProgramUnderTest& program, std::ostream* out) {
    *out << program.name;
}

const std::vector<ProgramUnderTest>& everyProgram() {
    // Strict English has to stay first, because programUnderTest falls back on the front entry.
    static const std::vector<ProgramUnderTest> programs = {
        {"strict_english", {&services::strictProfile, &texts::english}},
        {"strict_dutch", {&services::strictProfile, &texts::dutch}},
        {"lenient_english", {&services::lenientProfile, &texts::english}},
        {"lenient_dutch", {&services::lenientProfile, &texts::dutch}},
    };
    return programs;
}

const std::vector<ProgramUnderTest>& everyProfile() {
    static const std::vector<ProgramUnderTest> profiles = {
        {"strict", {&services::strictProfile, &texts::english}},
        {"lenient", {&services::lenientProfile, &texts::english}},
    };
    return profiles;
}

const ProgramUnderTest& programUnderTest() {
    return current != nullptr ? *current : everyProgram().front();
}
bool strictProfileUnderTest() {
    // Profiles are told apart by address, so a copy of the strict profile would count as lenient.
    return programUnderTest().parts.profile == &services::strictProfile;
}
const texts::MessageTable& textsUnderTest() {
    return *programUnderTest().parts.texts;
}

chase::ProgramParts partsWith(const services::Profile& profile,
                              const texts::MessageTable& edition) {
    return {&profile, &edition};
}

void freshProgram(double timeOfDaySeconds) {
    freshProgram(programUnderTest().parts, timeOfDaySeconds);
}
void freshProgram(const chase::ProgramParts& parts, double timeOfDaySeconds) {
    // The machine is reset before the program starts, so that starting already sees the given time
    // of day.
    virtual_machine::reset(timeOfDaySeconds);
    chase::startProgram(parts);
}

EveryProgram::EveryProgram() {
    current = &GetParam();
}
EveryProgram::~EveryProgram() {
    current = nullptr;
}
void EveryProgram::SetUp() {
    freshProgram();
}
std::string programName(const ::testing::TestParamInfo<ProgramUnderTest>& info) {
    return info.param.name;
}

RunResult runRoutine(const std::function<void()>& routine) {
    try {
        routine();
    } catch (const virtual_machine::ProgramEnded&) {
        return {RunEnd::programEnded, {}};
    } catch (const virtual_machine::ScriptEnded&) {
        return {RunEnd::scriptEnded, {}};
    } catch (const virtual_machine::ProgramFailed& failure) {
        return {RunEnd::failed, failure.message};
    }
    // A routine that simply returns also gives scriptEnded; a test that must tell the two apart
    // needs a flag of its own.
    return {RunEnd::scriptEnded, {}};
}

RunResult runProgram() {
    return runRoutine([] {
        chase::showIntroScreen();
        chase::startDefaults();
        chase::imageLoop();
    });
}

RunResult runImageLoop() {
    return runRoutine([] {
        // The intro is left out here, so the screen is opened directly.
        console::openScreen();
        chase::startDefaults();
        chase::imageLoop();
    });
}

std::string screenSnapshot() {
    const std::uint8_t* pixels = virtual_machine::pixels();
    // One byte per pixel, 307200 in all; building from a range keeps the zero bytes of colour 0.
    return std::string(pixels, pixels + machine::screenWidth * machine::screenHeight);
}

int countPixels(int colour) {
    const std::uint8_t* pixels = virtual_machine::pixels();
    return int(std::count(pixels, pixels + machine::screenWidth * machine::screenHeight,
                          std::uint8_t(colour)));
}
