// The texts of one edition, by role. Each program links exactly one edition.
#pragma once

#include <string_view>

struct MessageTable {
    std::string_view titleLine;
    std::string_view descriptionLines[4];
    // ESC, ENTER, SPACE, F1, F2, F3, F4.
    std::string_view keyLines[7];
    std::string_view defaultsLine;
    std::string_view creditsLine;
    std::string_view keyPrompt;
    std::string_view ringPointsPrompt;
    std::string_view tracePointsPrompt;
    std::string_view alphaPrompt;
};

extern const MessageTable englishMessages;
extern const MessageTable dutchMessages;

// The table of the edition this program was built as.
const MessageTable& messages();

// Both editions show the same credits.
inline constexpr std::string_view creditsText = "Velmora 1.0 - pursuit curves, by its developers";
