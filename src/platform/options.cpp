/*
 * Turns the command line into a ParsedOptions that tells the caller to run, print or refuse; it
 * writes no output and does not exit itself. parseOptions walks the arguments from left to right,
 * findLongOption resolves a long name to a row of longOptions, and that row decides whether a
 * value is taken and which case handles it. The first help request, version request or error
 * returns at once, so later arguments are not looked at: "--help --bogus" prints the help,
 * "--bogus --help" is refused. When a value option is repeated, the last value counts.
 */
#include "platform/options.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <variant>
#include <vector>

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION comes from the project's version in CMake"
#endif

namespace options {
namespace {

enum class Name { fullscreen, scale, mute, speed, help, version };

// One row of the option table. takesValue decides whether the following argument may be consumed
// as a value, and which selects the case in parseOptions, so a new option needs a row, a Name and
// a case.
struct LongOption {
    std::string_view name;
    bool takesValue;
    Name which;
};

// clang-format off
constexpr LongOption longOptions[] = {
    {"fullscreen", false, Name::fullscreen},
    {"scale",      true,  Name::scale},
    {"mute",       false, Name::mute},
    {"speed",      true,  Name::speed},
    {"help",       false, Name::help},
    {"version",    false, Name::version},
};
// clang-format on

#ifdef _WIN32
// Windows paths have either slash, and the program's file name ends in .exe.
constexpr std::string_view pathSeparators = "/\\";
constexpr std::string_view programSuffix = ".exe";
#else
constexpr std::string_view pathSeparators = "/";
constexpr std::string_view programSuffix = "";
#endif

// Only text is folded to lower case, so end must be given in lower case. The cast to unsigned char
// is needed because std::tolower is undefined for negative char values.
bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i])
            return false;
    return true;
}

// Cuts a path down to the name used in messages: "/usr/bin/velmora" gives "velmora", and on
// Windows "C:\bin\Velmora.EXE" gives "Velmora". An empty path, or one that ends in a separator,
// falls back to "velmora".
std::string programName(std::string_view path) {
    const std::size_t separator = path.find_last_of(pathSeparators);
    if (separator != std::string_view::npos) path.remove_prefix(separator + 1);
    // The name must be longer than the suffix, so a file called just ".exe" keeps its name instead
    // of becoming empty.
    if (!programSuffix.empty() && path.size() > programSuffix.size() &&
        endsWithIgnoringCase(path, programSuffix))
        path.remove_suffix(programSuffix.size());
    return path.empty() ? "velmora" : std::string(path);
}

// Builds the result for a wrong command line. Its options member keeps the defaults: whatever was
// parsed before the error is dropped.
ParsedOptions refuse(const std::string& program, const std::string& reason) {
    ParsedOptions parsed;
    parsed.action = ParsedOptions::Action::refuse;
    parsed.text =
        program + ": " + reason + "\nTry '" + program + " --help' for more information.\n";
    parsed.status = 2;
    return parsed;
}

ParsedOptions print(std::string text) {
    ParsedOptions parsed;
    parsed.action = ParsedOptions::Action::print;
    parsed.text = std::move(text);
    parsed.status = 0;
    return parsed;
}

// The range 1 to 16 for --scale is written out in this text and repeats maxScale, so the two have
// to change together.
std::string helpText(const std::string& program, ProgramBuild build) {
    return "Usage: " + program + " [OPTION]...\n" +
           "Shows the pursuit problem: a ring of points in which every point chases the\n"
           "next, image after image in 16 colours, with square-wave tunes, until you press\n"
           "ESC.\n"
           "This is the " +
           std::string(build.edition) + " edition with " + std::string(build.profile) +
           " number entry.\n"
           "\n"
           "Options:\n"
           "      --fullscreen   start in full screen\n"
           "      --scale N      open the window at N times 640 x 480 (1 to 16; default: the\n"
           "                     largest that fits the desktop)\n"
           "      --mute         play no sound\n"
           "      --speed LINES  draw at most LINES lines a second, to watch the chase\n"
           "                     unfold (default: as fast as they can be drawn)\n"
           "  -h, --help         show this help and exit\n"
           "      --version      show the version and exit\n"
           "\n"
           "Keys on the intro screen: ESC ends the program, any other key starts the images.\n"
           "Keys after an image:\n"
           "  ESC            end the program\n"
           "  ENTER          enter new parameters: chasing points, trace points, alpha\n"
           "  SPACE          switch the wait after each image on and off\n"
           "  F1             show the initial ring or not\n"
           "  F2             show the rings or the chase paths\n"
           "  F3             show the final ring or not\n"
           "  F4             retrace the chase ring or not: images come in pairs\n"
           "  any other key  switch the wait on\n"
           "Keys at any time:\n"
           "  Alt+Enter      switch between window and full screen\n"
           "  PrintScreen    save the screen as a PNG in your pictures folder\n"
           "  Ctrl+C, Ctrl+Break or closing the window   end the program\n"
           "\n"
           "Exit status: 0 when you end the program, 1 when the machine fails (no display,\n"
           "for example), 2 for a wrong command line.\n";
}

std::string versionText(const std::string& program, ProgramBuild build) {
    return program + " (Velmora) " + std::string(version()) + "\n" + std::string(build.edition) +
           " edition, " + std::string(build.profile) + " profile\n";
}

// A whole number from 1 to max, digits only.
std::optional<int> wholeNumber(std::string_view text, int max) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars skips no spaces and takes no plus sign, and reports an error for empty text or a
    // number too large for int. "12x" stops before the x, so stop differs from end; "-3" parses
    // but fails the lower bound.
    if (error != std::errc{} || stop != end || value < 1 || value > max) return std::nullopt;
    return value;
}

// The option a long name stands for: the exact name, or the one option it is a prefix of.
std::variant<const LongOption*, std::string> findLongOption(std::string_view name,
                                                            std::string_view argument) {
    // Collects the options that name abbreviates, while an exact match returns at once. "sc"
    // leaves only scale, but "s" fits both scale and speed and yields the ambiguity message. The
    // string alternative of the result is the reason for refusing.
    std::vector<const LongOption*> candidates;
    for (const LongOption& option : longOptions) {
        if (option.name == name) return &option;
        // An empty name, as in "--=5", would be a prefix of every option; the test makes it
        // unrecognized instead of ambiguous.
        if (!name.empty() && option.name.starts_with(name)) candidates.push_back(&option);
    }
    if (candidates.size() == 1) return candidates.front();
    if (candidates.empty()) return "unrecognized option '" + std::string(argument) + "'";
    std::string reason = "option '--" + std::string(name) + "' is ambiguous; possibilities:";
    for (const LongOption* option : candidates)
        reason += " '--" + std::string(option->name) + "'";
    return reason;
}

}  // namespace

std::string_view version() {
    return VELMORA_VERSION;
}

ParsedOptions parseOptions(std::span<const std::string_view> arguments, ProgramBuild build) {
    // With an empty argument list the path is empty too, and programName supplies the fallback.
    const std::string program = programName(arguments.empty() ? "" : arguments[0]);
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Only the first "--" ends the options. No positional arguments are accepted, so anything
        // after it is refused, a second "--" included.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // The size test also refuses an empty argument and a lone "-", and makes argument[1] below
        // valid to read.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-')
            return refuse(program, "unexpected argument '" + std::string(argument) + "'");

        if (argument[1] != '-') {
            // Short options; -h is the only one, and may be repeated as in -hh.
            for (const char letter : argument.substr(1))
                if (letter != 'h')
                    return refuse(program, "invalid option -- '" + std::string(1, letter) + "'");
            // Reached only when all the letters were h, so "-hx" is refused rather than answered
            // with the help.
            return print(helpText(program, build));
        }

        const std::string_view body = argument.substr(2);
        const std::size_t equals = body.find('=');
        // Without an equals sign the count is npos and name is the whole body; "--scale=3" gives
        // the name "scale".
        const std::string_view name = body.substr(0, equals);
        const auto found = findLongOption(name, argument);
        if (const auto* reason = std::get_if<std::string>(&found)) return refuse(program, *reason);
        const LongOption& option = *std::get<const LongOption*>(found);
        // Messages about a value name the option in full, even when the user abbreviated it.
        const std::string spelled = "--" + std::string(option.name);

        std::string_view value;
        // A value comes from behind the equals sign or else from the next argument, which ++i then
        // keeps the loop from reading as an option. That argument is taken whatever it looks like:
        // "--scale --mute" tries "--mute" as the scale and is refused. "--scale=" gives an empty
        // value, which wholeNumber rejects.
        if (option.takesValue) {
            if (equals != std::string_view::npos)
                value = body.substr(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return refuse(program, "option '" + spelled + "' requires an argument");
        } else if (equals != std::string_view::npos) {
            return refuse(program, "option '" + spelled + "' doesn't allow an argument");
        }

        switch (option.which) {
            case Name::help:
                return print(helpText(program, build));
            case Name::version:
                return print(versionText(program, build));
            case Name::fullscreen:
                options.fullscreen = true;
                break;
            case Name::mute:
                options.mute = true;
                break;
            case Name::scale: {
                const auto scale = wholeNumber(value, maxScale);
                if (!scale)
                    return refuse(program, "--scale needs a whole number from 1 to " +
                                               std::to_string(maxScale) + ", not '" +
                                               std::string(value) + "'");
                options.scale = *scale;
                break;
            }
            case Name::speed: {
                const auto lines = wholeNumber(value, maxLinesPerSecond);
                if (!lines)
                    return refuse(program,
                                  "--speed needs a whole number of lines a second from 1 to " +
                                      std::to_string(maxLinesPerSecond) + ", not '" +
                                      std::string(value) + "'");
                options.linesPerSecond = *lines;
                break;
            }
        }
    }
    // The default action, run, and status 0 stay as they are; only the options are filled in.
    ParsedOptions parsed;
    parsed.options = options;
    return parsed;
}

ParsedOptions parseOptions(int argc, char** argv, ProgramBuild build) {
    // The views point into argv without copying, which is enough because the result holds its own
    // strings.
    const std::vector<std::string_view> arguments(argv, argv + argc);
    return parseOptions(arguments, build);
}

}  // namespace options
