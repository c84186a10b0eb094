// The command line of the four programs, in the GNU conventions. The options change only how
// the machine presents the program, never what it draws or plays.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace options {

struct Options {
    bool fullscreen = false;
    int scale = 0;  // 0: the largest whole scale that fits the desktop
    bool mute = false;
    int linesPerSecond = 0;  // 0: every line as fast as it can be drawn
};

inline constexpr int maxScale = 16;
inline constexpr int maxLinesPerSecond = 1'000'000'000;

// What a program was built as, for --help and --version: "English" or "Dutch", "strict" or
// "lenient".
struct ProgramBuild {
    std::string_view edition;
    std::string_view profile;
};

struct ParsedOptions {
    enum class Action {
        run,    // start the machine with options
        print,  // write text to standard output, exit with status (0)
        refuse  // write text to standard error, exit with status (2)
    };
    Action action = Action::run;
    Options options;
    std::string text;
    int status = 0;
};

// arguments[0] is the program's path; its basename names the program in every message.
ParsedOptions parseOptions(std::span<const std::string_view> arguments, ProgramBuild build);
ParsedOptions parseOptions(int argc, char** argv, ProgramBuild build);

// The version, set by the build from the project's version.
std::string_view version();

}  // namespace options
