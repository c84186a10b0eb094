/*
 * Reads an edited line at the text cursor and scans the number at the start of a text. The typed
 * line is kept as a string, and the cell of each character is computed from the start cell and its
 * index, so a scroll only has to move the start. The blinking cursor is pixels drawn over a cell,
 * which must be put back before the line is edited or the window scrolls. The deadline given to
 * pollKeyUntil drives the blinking.
 */
#include "services/line_input.h"

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "services/keyboard.h"
#include "services/screen.h"

namespace console {

namespace {

// On for four clock ticks (about 0.22 s), off for as long.
constexpr std::uint64_t blinkCycles = 4 * machine::cyclesPerClockTick;
// The cursor is the two lowest pixel rows of its cell.
constexpr int cursorTopRow = cellHeight - 2;
constexpr int cursorPixels = 2 * cellWidth;

// The cursor covers whatever the cell holds; it puts those pixels back when it goes.
struct BlinkingCursor {
    TextCursor cell{1, 1};
    bool shown = false;
    std::uint8_t covered[cursorPixels] = {};
};

// Pixel i counts along the cursor's upper row, then its lower one; cells are numbered from 1,
// pixels from 0.
int cursorX(const BlinkingCursor& cursor, int i) {
    return (cursor.cell.column - 1) * cellWidth + i % cellWidth;
}
int cursorY(const BlinkingCursor& cursor, int i) {
    return (cursor.cell.row - 1) * cellHeight + cursorTopRow + i / cellWidth;
}

// Drawing twice would save the cursor's own pixels as the covered ones, and hiding it would then
// leave a mark; hence the test.
void showCursor(BlinkingCursor& cursor) {
    if (cursor.shown) return;
    for (int i = 0; i < cursorPixels; ++i) {
        cursor.covered[i] = pixelAt(cursorX(cursor, i), cursorY(cursor, i));
        plotPoint(float(cursorX(cursor, i)), float(cursorY(cursor, i)), textColour());
    }
    cursor.shown = true;
}

// The cell must not have changed since the cursor was shown, or the pixels go back in the wrong
// place.
void hideCursor(BlinkingCursor& cursor) {
    if (!cursor.shown) return;
    for (int i = 0; i < cursorPixels; ++i)
        plotPoint(float(cursorX(cursor, i)), float(cursorY(cursor, i)), cursor.covered[i]);
    cursor.shown = false;
}

bool isPrintable(const std::string& key) {
    return key.size() == 1 && key[0] >= ' ' && key[0] <= '~';
}

}  // namespace

std::string readLine(LineKeys editing) {
    std::string line;
    // Where the first character goes; its column is 81 when the prompt filled its row.
    TextCursor start = textCursor();
    // Wraps at the row's end: with 80 columns, a start column of 81 puts index 0 at column 1 of
    // the next row.
    const auto cellOf = [&start](std::size_t index) {
        const int place = start.column - 1 + int(index);
        return TextCursor{start.row + place / textColumns, place % textColumns + 1};
    };
    // The next character's cell stays in the text window: when it would fall below row 29,
    // the window scrolls now, as printing that character would make it.
    const auto keepNextCellInWindow = [&] {
        while (cellOf(line.size()).row > textWindowRows) {
            // A new line from the bottom row scrolls the window; the start moves up with the text,
            // so characters already typed keep their computed cells.
            locate(textWindowRows, 1);
            newLine();
            --start.row;
        }
    };
    const auto erase = [&](std::size_t index) {
        const TextCursor cell = cellOf(index);
        locate(cell.row, cell.column);
        printText(" ");
    };

    keepNextCellInWindow();
    BlinkingCursor cursor;
    std::uint64_t blinkAt = 0;
    // Moves the cursor while it is hidden and begins a full lit period, so it stays visible during
    // typing.
    const auto restartBlink = [&] {
        cursor.cell = cellOf(line.size());
        showCursor(cursor);
        blinkAt = machine::timerCycles() + blinkCycles;
    };
    restartBlink();
    for (;;) {
        const std::string key = pollKeyUntil(blinkAt);
        if (key.empty()) {
            if (machine::timerCycles() >= blinkAt) {
                if (cursor.shown)
                    hideCursor(cursor);
                else
                    showCursor(cursor);
                blinkAt = machine::timerCycles() + blinkCycles;
            }
            continue;
        }
        if (key == keys::enter) break;
        // Hidden before any edit: restoring the covered pixels later would paint over the new
        // character or a scrolled row.
        hideCursor(cursor);
        if (key == keys::backspace || (editing.leftArrowErases && key == keys::left)) {
            if (!line.empty()) {
                line.pop_back();
                erase(line.size());
            }
        } else if (editing.escapeClears && key == keys::escape) {
            while (!line.empty()) {
                line.pop_back();
                erase(line.size());
            }
        } else if (isPrintable(key) && line.size() < longestLine) {
            // The text cursor is placed anew each time, because erasing prints a space and leaves
            // it one cell too far.
            const TextCursor cell = cellOf(line.size());
            locate(cell.row, cell.column);
            printText(key);
            line += key;
            keepNextCellInWindow();
        }
        restartBlink();
    }
    hideCursor(cursor);
    // Uses the last character's cell, not the next one: 80 characters from column 1 end on the
    // first row, and the next cell would add an empty row.
    locate(line.empty() ? start.row : cellOf(line.size() - 1).row, 1);
    newLine();
    return line;
}

// Builds a cleaned spelling beside the position in the text. "-1.5D2x" becomes "-1.5e2" and gives
// length 6, digits 2 and value -150.
ScannedNumber scanNumber(std::string_view text) {
    std::size_t i = 0;
    std::string decimal;
    const auto copyDigits = [&] {
        const std::size_t first = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            decimal += text[i++];
        return i - first;
    };
    const auto copySign = [&] {
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) decimal += text[i++];
    };
    copySign();
    std::size_t digits = copyDigits();
    if (i < text.size() && text[i] == '.') {
        decimal += text[i++];
        digits += copyDigits();
    }
    // A lone sign or point is no number, so none of the text counts as used.
    if (digits == 0) return {0, 0, 0};
    if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
        const std::size_t mantissaEnd = i;
        const std::size_t mantissaLength = decimal.size();
        decimal += 'e';
        ++i;
        copySign();
        // An exponent without digits is taken back along with its letter and sign: "12e+" gives 12
        // with length 2.
        if (copyDigits() == 0) {
            i = mantissaEnd;
            decimal.resize(mantissaLength);
        }
    }
    return {i, digits, nearestSingle(decimal)};
}

}  // namespace console
