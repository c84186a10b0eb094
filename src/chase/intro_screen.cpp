// The intro: texts, a ring of coloured dots, the opening tune and a blinking key prompt.
#include <cmath>
#include <string>
#include <string_view>

#include "chase/chase.h"
#include "chase/command_keys.h"
#include "chase/program_state.h"
#include "services/clock_random.h"
#include "services/clock_wait.h"
#include "services/keyboard.h"
#include "services/program_end.h"
#include "services/screen.h"
#include "services/tone_player.h"
#include "texts/message_table.h"

namespace {

constexpr std::string_view openingTune = "l21o3cc+dd+ee-dd-c";

// 73 dots from 0 to 360 degrees clockwise around the centre; the last falls on the first.
void drawDotRing(float pi) {
    int dotColour = 0;
    const float lastAngle = 360;
    for (float angle = 0; angle <= lastAngle; angle += 5) {
        dotColour = (dotColour + 1) % 7 + 9;
        const float theta = static_cast<float>(Extended{angle} * pi / 180);
        const float x = static_cast<float>(200 * std::cos(Extended{theta}) + 320);
        const float y = static_cast<float>(200 * std::sin(Extended{theta}) + 240);
        plotPoint(x, y, dotColour);
    }
}

}  // namespace

void showIntroScreen() {
    const MessageTable& texts = messages();
    openScreen();
    const float pi = static_cast<float>(4 * std::atan(Extended{1}));

    // One locate: the rows follow from the line advance, an empty text for an empty row.
    locate(6, 1);
    setTextColour(11);
    printLine(texts.titleLine);
    printLine("");
    setTextColour(3);
    for (const std::string_view line : texts.descriptionLines)
        printLine(line);
    printLine("");
    setTextColour(7);
    for (const std::string_view line : texts.keyLines)
        printLine(line);
    printLine("");
    printLine(texts.defaultsLine);
    printLine("");

    setTextColour(14);
    locate(24, 27);
    printLine(texts.creditsLine);

    drawDotRing(pi);
    playNotes(openingTune);

    // The keyboard is looked at only after each half second, so the prompt always shows for one.
    int promptColour = 11;
    std::string key;
    while (key.empty()) {
        setTextColour(promptColour);
        locate(27, 28);
        printLine(texts.keyPrompt);
        sleepUntilElapsed(secondsSinceMidnight(), 0.5f);
        promptColour = promptColour == 11 ? 5 : 11;
        key = pollKey();
    }
    if (key == escKey) endProgram();
}
