// The native program on the virtual machine, as the browser tests' reference: each line of
// standard input is one run, and each run writes its screen (640 × 480 palette indices) or its
// tone log to standard output.
//
//   render_native PROGRAM screen   lines of steps: "@SECONDS" moves the clock to that time of
//                                  day, "image" draws one image as the image loop does, "key:K"
//                                  handles a command key, "type:K" types a key for a prompt
//                                  (K: a character or ESC ENTER SPACE F1-F4). A run whose clock
//                                  would go back writes a screen of 255s; one that waits for a
//                                  key when none is left writes the screen it waits on.
//   render_native PROGRAM intro    lines of one number: the screen that many seconds after start
//   render_native PROGRAM tune     the tone log of the opening tune and of the beep after an
//                                  image, as lines "TICK HZ" from the start of each tune
//   render_native PROGRAM images   lines of times of day: an image at each, as the image loop
//                                  runs between two waits (the key handled, the image drawn),
//                                  and one line out: the microseconds those runs took together
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "chase/chase.h"
#include "chase/tunes.h"
#include "platform/key_strings.h"
#include "platform/machine.h"
#include "platform/virtual/virtual_machine.h"
#include "services/clock_random.h"
#include "services/keyboard.h"
#include "services/profile.h"
#include "services/screen.h"
#include "services/tone_player.h"
#include "texts/message_table.h"

namespace {

// The program starts a minute before the times the runs ask for, and leaves its intro at once.
constexpr double startOfDay = 43200 - 60;
constexpr double keysRunOutAfter = 0.1;

const std::map<std::string, chase::ProgramParts> programs = {
    {"velmora", {&services::strictProfile, &texts::english}},
    {"velmora-nl", {&services::strictProfile, &texts::dutch}},
    {"velmora-lenient", {&services::lenientProfile, &texts::english}},
    {"velmora-lenient-nl", {&services::lenientProfile, &texts::dutch}},
};

std::string keyNamed(const std::string& name) {
    // clang-format off
    static const std::map<std::string, std::string_view> named = {
        {"ESC", keys::escape}, {"ENTER", keys::enter}, {"SPACE", keys::space},
        {"F1", keys::f1}, {"F2", keys::f2}, {"F3", keys::f3}, {"F4", keys::f4},
    };
    // clang-format on
    const auto found = named.find(name);
    return found != named.end() ? std::string(found->second) : name;
}

void writeScreen(bool valid) {
    const std::uint8_t* pixels = virtual_machine::pixels();
    for (int i = 0; i < machine::screenWidth * machine::screenHeight; ++i)
        std::putchar(valid ? pixels[i] : 255);
}

// The program after its intro, at the defaults, as the steps and the timed images start it.
void leaveIntro(const chase::ProgramParts& parts) {
    virtual_machine::reset(startOfDay);
    chase::startProgram(parts);
    virtual_machine::typeKey("x", 0);
    chase::showIntroScreen();
    chase::startDefaults();
}

// One image as the image loop draws it.
void drawImage() {
    console::setTextColour(15);
    services::seedRandom(services::secondsSinceMidnight());
    chase::runChase();
}

// Runs the steps after the intro; false when a step would take the clock back.
bool runSteps(const chase::ProgramParts& parts, const std::string& line) {
    leaveIntro(parts);
    std::istringstream steps(line);
    std::string step;
    while (steps >> step) {
        // A prompt left without keys waits no longer than this.
        virtual_machine::endScriptAt(virtual_machine::nowSeconds() + keysRunOutAfter);
        if (step[0] == '@') {
            const double target = std::stod(step.substr(1)) - startOfDay;
            if (target < virtual_machine::nowSeconds()) return false;
            virtual_machine::endScriptAt(target + keysRunOutAfter);
            machine::sleepUntil(virtual_machine::cyclesFromSeconds(target));
        } else if (step == "image") {
            drawImage();
        } else if (step.rfind("key:", 0) == 0) {
            chase::handleKey(keyNamed(step.substr(4)));
        } else if (step.rfind("type:", 0) == 0) {
            virtual_machine::typeKey(keyNamed(step.substr(5)), virtual_machine::nowSeconds());
        } else {
            std::fprintf(stderr, "render_native: unknown step '%s'\n", step.c_str());
            std::exit(2);
        }
    }
    return true;
}

// The image loop's run from one wait to the next at each time of day, timed on the steady
// clock; the virtual clock moves between the runs, untimed.
void timeImages(const chase::ProgramParts& parts, const std::string& line) {
    leaveIntro(parts);
    std::istringstream times(line);
    std::chrono::steady_clock::duration took{};
    for (double at; times >> at;) {
        machine::sleepUntil(virtual_machine::cyclesFromSeconds(at - startOfDay));
        const auto start = std::chrono::steady_clock::now();
        chase::handleKey(console::pollKey());
        drawImage();
        took += std::chrono::steady_clock::now() - start;
    }
    std::printf("%.3f\n", std::chrono::duration<double, std::micro>(took).count());
}

void writeIntro(const chase::ProgramParts& parts, double seconds) {
    virtual_machine::reset(43200);
    virtual_machine::endScriptAt(seconds);
    try {
        chase::runProgram(parts);
    } catch (const virtual_machine::ScriptEnded&) {
    }
    writeScreen(true);
}

void writeToneLog(std::uint64_t fromTick) {
    for (const auto& change : virtual_machine::toneLog())
        if (change.playerTick >= fromTick)
            std::printf("%llu %.6f\n",
                        static_cast<unsigned long long>(change.playerTick - fromTick),
                        change.frequencyHz);
}

}  // namespace

int main(int argc, char** argv) {
    const auto program = argc == 3 ? programs.find(argv[1]) : programs.end();
    const std::string mode = argc == 3 ? argv[2] : "";
    if (program == programs.end() ||
        (mode != "screen" && mode != "intro" && mode != "tune" && mode != "images")) {
        std::fprintf(stderr,
                     "usage: render_native velmora[-lenient][-nl] screen|intro|tune|images\n");
        return 2;
    }
    const chase::ProgramParts& parts = program->second;
    if (mode == "tune") {
        // The opening tune from the start, then a beep from the tick it starts at.
        virtual_machine::reset(43200);
        virtual_machine::endScriptAt(3);
        try {
            chase::runProgram(parts);
        } catch (const virtual_machine::ScriptEnded&) {
        }
        std::printf("opening\n");
        writeToneLog(0);
        virtual_machine::reset(43200);
        chase::startProgram(parts);
        console::openScreen();
        virtual_machine::endScriptAt(1);
        const std::uint64_t start = virtual_machine::playerTicks();
        try {
            sound::playNotes(chase::beepTune);
            machine::sleepUntil(virtual_machine::cyclesFromSeconds(0.9));
        } catch (const virtual_machine::ScriptEnded&) {
        }
        std::printf("beep\n");
        writeToneLog(start);
        return 0;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (mode == "intro") {
            writeIntro(parts, std::stod(line));
        } else if (mode == "images") {
            timeImages(parts, line);
        } else {
            bool valid = false;
            try {
                valid = runSteps(parts, line);
            } catch (const virtual_machine::ScriptEnded&) {
                valid = true;  // the screen as the typed keys left it, at a prompt
            }
            writeScreen(valid);
        }
        std::fflush(stdout);
    }
    return 0;
}
