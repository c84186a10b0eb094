// The texts of one edition, by role. Each program's main names exactly one edition.
#pragma once

#include <string_view>

namespace texts {

struct MessageTable {
    std::string_view editionName;  // the edition's own name for itself, in English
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

extern const MessageTable english;
extern const MessageTable dutch;

// Both editions show the same credits.
inline constexpr std::string_view creditsText = "Velmora 1.0 - pursuit curves, by its developers";

}  // namespace texts
