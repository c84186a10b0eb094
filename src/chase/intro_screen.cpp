// The intro: texts, a ring of coloured dots, the opening tune and a blinking key prompt.
#include <string>
#include <string_view>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "chase/tunes.h"
#include "services/clock_random.h"
#include "services/clock_wait.h"
#include "services/extended.h"
#include "services/keyboard.h"
#include "services/program_end.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace chase {

namespace {

// 73 dots from 0 to 360 degrees clockwise around the centre; the last falls on the first.
void drawDotRing(float pi) {
    int dotColour = 0;
    const float lastAngle = 360;
    for (float angle = 0; angle <= lastAngle; angle += 5) {
        dotColour = (dotColour + 1) % 7 + 9;
        const float theta = extended::introAngle(angle, pi);
        console::plotPoint(extended::introDotX(theta), extended::introDotY(theta), dotColour);
    }
}

}  // namespace

void showIntroScreen() {
    const texts::MessageTable& texts = *state.texts;
    console::openScreen();
    const float pi = extended::introPi();

    // One locate: the rows follow from the line advance, an empty text for an empty row.
    console::locate(6, 1);
    console::setTextColour(11);
    console::printLine(texts.titleLine);
    console::printLine("");
    console::setTextColour(3);
    for (const std::string_view line : texts.descriptionLines)
        console::printLine(line);
    console::printLine("");
    console::setTextColour(7);
    for (const std::string_view line : texts.keyLines)
        console::printLine(line);
    console::printLine("");
    console::printLine(texts.defaultsLine);
    console::printLine("");

    console::setTextColour(14);
    console::locate(24, 27);
    console::printLine(texts.creditsLine);

    drawDotRing(pi);
    sound::playNotes(openingTune);

    // The keyboard is looked at only after each half second, so the prompt always shows for one.
    int promptColour = 11;
    std::string key;
    while (key.empty()) {
        console::setTextColour(promptColour);
        console::locate(27, 28);
        console::printLine(texts.keyPrompt);
        services::sleepUntilElapsed(services::secondsSinceMidnight(), 0.5f);
        promptColour = promptColour == 11 ? 5 : 11;
        key = console::pollKey();
    }
    if (key == keys::escape) services::endProgram();
}

}  // namespace chase
