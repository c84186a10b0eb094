// The command line: what each argument list makes the program do, say and start with.
#include "platform/options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using options::parseOptions;
using Action = options::ParsedOptions::Action;

// Feeds argument lists to the command-line parser and checks the result it hands back: the action,
// the exit status, the text and, for a run, the parsed options. The two table tests send each row
// through parse, which puts a program path in front before calling parseOptions; commandLine
// labels the row that fails. Tests about the program's own name, and the one for argc and argv,
// call parseOptions directly, because there the first argument matters. The tests share just the
// constant build below.
constexpr options::ProgramBuild english{"English", "strict"};

// Text without a newline comes back whole, since find then gives npos and substr cuts at the end;
// empty text, as a run has, gives "".
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The arguments as typed after the program's name, for a failure's message.
std::string commandLine(const std::vector<std::string_view>& arguments) {
    std::string line = "velmora";
    for (const auto argument : arguments)
        line.append(" ").append(argument);
    return line;
}

// Takes the list by value, so inserting the program's path leaves the table row untouched for
// later use. The build can be replaced where a test wants another edition or profile.
options::ParsedOptions parse(std::vector<std::string_view> arguments,
                             options::ProgramBuild build = english) {
    // A full path rather than the bare name: the expected messages start with "velmora:", so each
    // row also relies on the folder being cut off.
    arguments.insert(arguments.begin(), "/usr/games/velmora");
    return parseOptions(arguments, build);
}

// Arguments count from left to right, and the first decisive one settles the outcome: "--help
// --bogus" prints help, "--bogus --help" is refused. Letters behind one dash are different: "-hx"
// is refused for its x although h comes first. After "--" nothing is an option any more, so
// "--help" there is a stray argument. A long name may be shortened while it stays unique: "--he"
// is enough, but "--s" fits both --scale and --speed.
TEST(Options, ArgumentListsGiveTheirActionStatusAndFirstLine) {
    // A std::string, so that the rows can join it to a literal with +.
    const std::string version(options::version());
    const struct {
        std::vector<std::string_view> arguments;
        Action action;
        int status;
        // Owns its characters, because the version rows build their text at run time and a view of
        // that temporary would dangle. It is empty for a run, which says nothing.
        std::string firstLine;
    } cases[] = {
        // clang-format off
        {{"--help"},                  Action::print,  0, "Usage: velmora [OPTION]..."},
        {{"-h"},                      Action::print,  0, "Usage: velmora [OPTION]..."},
        {{"-hh"},                     Action::print,  0, "Usage: velmora [OPTION]..."},
        {{"--he"},                    Action::print,  0, "Usage: velmora [OPTION]..."},
        {{"--version"},               Action::print,  0, "velmora (Velmora) " + version},
        {{"--v"},                     Action::print,  0, "velmora (Velmora) " + version},
        {{"--help", "--bogus"},       Action::print,  0, "Usage: velmora [OPTION]..."},
        {{"--mute", "--version"},     Action::print,  0, "velmora (Velmora) " + version},
        {{"--bogus"},                 Action::refuse, 2, "velmora: unrecognized option '--bogus'"},
        {{"--bogus=3"},               Action::refuse, 2, "velmora: unrecognized option '--bogus=3'"},
        {{"--bogus", "--help"},       Action::refuse, 2, "velmora: unrecognized option '--bogus'"},
        {{"--=1"},                    Action::refuse, 2, "velmora: unrecognized option '--=1'"},
        {{"-x"},                      Action::refuse, 2, "velmora: invalid option -- 'x'"},
        {{"-hx"},                     Action::refuse, 2, "velmora: invalid option -- 'x'"},
        {{"stray"},                   Action::refuse, 2, "velmora: unexpected argument 'stray'"},
        {{"-"},                       Action::refuse, 2, "velmora: unexpected argument '-'"},
        {{"--mute", "--", "--help"},  Action::refuse, 2, "velmora: unexpected argument '--help'"},
        {{"--s", "2"},                Action::refuse, 2, "velmora: option '--s' is ambiguous; possibilities: '--scale' '--speed'"},
        {{"--scale"},                 Action::refuse, 2, "velmora: option '--scale' requires an argument"},
        {{"--speed"},                 Action::refuse, 2, "velmora: option '--speed' requires an argument"},
        {{"--mute=yes"},              Action::refuse, 2, "velmora: option '--mute' doesn't allow an argument"},
        {{"--help=me"},               Action::refuse, 2, "velmora: option '--help' doesn't allow an argument"},
        {{"--scale", "0"},            Action::refuse, 2, "velmora: --scale needs a whole number from 1 to 16, not '0'"},
        {{"--scale=-2"},              Action::refuse, 2, "velmora: --scale needs a whole number from 1 to 16, not '-2'"},
        {{"--scale", "17"},           Action::refuse, 2, "velmora: --scale needs a whole number from 1 to 16, not '17'"},
        {{"--scale=2.5"},             Action::refuse, 2, "velmora: --scale needs a whole number from 1 to 16, not '2.5'"},
        {{"--scale="},                Action::refuse, 2, "velmora: --scale needs a whole number from 1 to 16, not ''"},
        {{"--scale", " 2"},           Action::refuse, 2, "velmora: --scale needs a whole number from 1 to 16, not ' 2'"},
        {{"--scale", "99999999999"},  Action::refuse, 2, "velmora: --scale needs a whole number from 1 to 16, not '99999999999'"},
        {{"--speed", "fast"},         Action::refuse, 2, "velmora: --speed needs a whole number of lines a second from 1 to 1000000000, not 'fast'"},
        {{"--speed=0"},               Action::refuse, 2, "velmora: --speed needs a whole number of lines a second from 1 to 1000000000, not '0'"},
        {{"--speed", "1000000001"},   Action::refuse, 2, "velmora: --speed needs a whole number of lines a second from 1 to 1000000000, not '1000000001'"},
        {{},                          Action::run,    0, ""},
        {{"--mute", "--"},            Action::run,    0, ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        // The expectations below don't stop the loop, so several rows can fail in one go; the
        // trace tells which command line each failure belongs to.
        SCOPED_TRACE(commandLine(c.arguments));
        const auto parsed = parse(c.arguments);
        EXPECT_EQ(parsed.action, c.action);
        EXPECT_EQ(parsed.status, c.status);
        EXPECT_EQ(firstLine(parsed.text), c.firstLine);
        // A refusal is compared in full, not just by its first line, so that extra output between
        // the error and the hint would fail. Help and version texts have tests of their own.
        if (c.action == Action::refuse) {
            EXPECT_EQ(parsed.text, c.firstLine + "\nTry 'velmora --help' for more information.\n")
                << "an error is one line and the hint";
        }
    }
}

// A scale or speed that wasn't given stays 0. That can't be mistaken for a typed value, since both
// ranges start at 1 and the test above has "--scale 0" and "--speed=0" refused. A repeated option
// takes its last value: "--scale 2 --scale 3" gives 3. The rows with 16 and 1000000000 sit on the
// upper limits, which are still allowed.
TEST(Options, WindowOptionsAreParsedInEverySpelling) {
    const struct {
        std::vector<std::string_view> arguments;
        bool fullscreen;
        int scale;
        bool mute;
        int linesPerSecond;
    } cases[] = {
        // clang-format off
        {{},                                          false, 0,  false, 0},
        {{"--fullscreen"},                            true,  0,  false, 0},
        {{"--full"},                                  true,  0,  false, 0},
        {{"--mute"},                                  false, 0,  true,  0},
        {{"--scale", "2"},                            false, 2,  false, 0},
        {{"--scale=16"},                              false, 16, false, 0},
        {{"--sc", "1"},                               false, 1,  false, 0},
        {{"--speed", "2000"},                         false, 0,  false, 2000},
        {{"--speed=1"},                               false, 0,  false, 1},
        {{"--sp=1000000000"},                         false, 0,  false, 1000000000},
        {{"--scale", "2", "--scale", "3"},            false, 3,  false, 0},
        {{"--mute", "--speed", "50", "--fullscreen", "--scale=4"}, true, 4, true, 50},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        const auto parsed = parse(c.arguments);
        // Leaves the test at the first row that isn't a run, because the options of a refused list
        // would say nothing; the parser's message shows why it was refused.
        ASSERT_EQ(parsed.action, Action::run) << parsed.text;
        EXPECT_EQ(parsed.status, 0);
        EXPECT_TRUE(parsed.text.empty());
        EXPECT_EQ(parsed.options.fullscreen, c.fullscreen);
        EXPECT_EQ(parsed.options.scale, c.scale);
        EXPECT_EQ(parsed.options.mute, c.mute);
        EXPECT_EQ(parsed.options.linesPerSecond, c.linesPerSecond);
    }
}

TEST(Options, MessagesNameTheProgramByItsBasename) {
    // A growing vector rather than a fixed array, since the Windows paths are added to it below.
    // Each of these calls must give the same text, whatever folder stands before the name.
    std::vector<std::vector<std::string_view>> calls = {{"velmora-lenient-nl", "--bogus"},
                                                        {"./build/velmora-lenient-nl", "--bogus"}};
#ifdef _WIN32
    // Without its folder, either slash, and without .exe in any case.
    for (const std::string_view path :
         {"Z:\\work\\velmora-lenient-nl.exe", "C:/Games/velmora-lenient-nl.EXE",
          "velmora-lenient-nl.Exe", "..\\velmora-lenient-nl"})
        calls.push_back({path, "--bogus"});
#endif
    for (const auto& call : calls) {
        SCOPED_TRACE(call[0]);
        const auto parsed = parseOptions(call, {"Dutch", "lenient"});
        EXPECT_EQ(parsed.text,
                  "velmora-lenient-nl: unrecognized option '--bogus'\n"
                  "Try 'velmora-lenient-nl --help' for more information.\n");
    }
    // Even the program's name may be absent: an empty list must be handled without reading a first
    // element, and it yields no text.
    EXPECT_EQ(firstLine(parseOptions(std::vector<std::string_view>{}, english).text), "");
    // Both names have an empty basename, the second because nothing follows its last slash. The
    // version line then falls back to "velmora" instead of starting with a blank.
    for (const std::string_view nameless : {"", "/usr/games/"}) {
        const std::vector<std::string_view> call{nameless, "--version"};
        EXPECT_EQ(firstLine(parseOptions(call, english).text),
                  "velmora (Velmora) " + std::string(options::version()));
    }
#ifndef _WIN32
    // Elsewhere a backslash and .exe belong to the name.
    const std::vector<std::string_view> odd{"dir\\velmora.exe", "--version"};
    EXPECT_EQ(firstLine(parseOptions(odd, english).text),
              "dir\\velmora.exe (Velmora) " + std::string(options::version()));
#endif
}

TEST(Options, VersionNamesTheEditionAndProfile) {
    const std::vector<std::string_view> call{"velmora-lenient-nl", "--version"};
    EXPECT_EQ(parseOptions(call, {"Dutch", "lenient"}).text,
              "velmora-lenient-nl (Velmora) " + std::string(options::version()) +
                  "\nDutch edition, lenient profile\n");
    // The comparison above has version() on both sides, so it would hold for an empty version too;
    // this check rules that out.
    EXPECT_FALSE(options::version().empty());
}

// Looks for words rather than comparing the whole text, so the help can be reworded freely while
// each listed option, key and build name stays in it. The Dutch, lenient build shows that the
// edition and profile come from the argument and not from a fixed text.
TEST(Options, HelpNamesEveryOptionAndKey) {
    const auto help = parse({"--help"}, {"Dutch", "lenient"}).text;
    for (const char* word : {"--fullscreen",
                             "--scale N",
                             "--mute",
                             "--speed LINES",
                             "-h, --help",
                             "--version",
                             "ESC",
                             "ENTER",
                             "SPACE",
                             "F1",
                             "F2",
                             "F3",
                             "F4",
                             "any other key",
                             "Alt+Enter",
                             "PrintScreen",
                             "Ctrl+C",
                             "Ctrl+Break",
                             "closing the window",
                             "Dutch edition",
                             "lenient",
                             "Exit status"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Steps from line to line: end is the newline's position and start moves just past it. With
    // "ab\ncd\n" start is 0, then 3, then 6, which is the size and ends the loop. The newline
    // isn't counted in the width, so a line of exactly 80 bytes passes.
    for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
        end = help.find('\n', start);
        EXPECT_LE(end - start, 80u)
            << "a line wider than a terminal: " << help.substr(start, end - start);
    }
}

TEST(Options, ArgcArgvGiveTheSameAsStrings) {
    // Writable arrays, because argv holds char* and a string literal doesn't convert to that.
    char program[] = "velmora";
    char scale[] = "--scale=3";
    char mute[] = "--mute";
    char* argv[] = {program, scale, mute, nullptr};
    // The count of 3 leaves out the closing null pointer, as main's argc does.
    const auto parsed = parseOptions(3, argv, english);
    EXPECT_EQ(parsed.action, Action::run);
    EXPECT_EQ(parsed.options.scale, 3);
    EXPECT_TRUE(parsed.options.mute);
}

}  // namespace
