// Reads the text grid back from the virtual screen, matching each cell against the font.
#pragma once

#include <string>

#include "platform/virtual/virtual_machine.h"
#include "services/font.h"
#include "services/screen.h"

// What cellCharacter gives for the prompt's text cursor: the two lowest pixel rows of the cell.
inline constexpr char textCursorMark = '\x7f';

// The printable character drawn in the cell, textCursorMark for the text cursor, or '?' when
// the cell holds anything else. The ink's colour goes to *colour (0 for a blank cell).
inline char cellCharacter(int row, int column, int* colour = nullptr) {
    const int left = (column - 1) * console::cellWidth, top = (row - 1) * console::cellHeight;
    const int barColour = virtual_machine::pixel(left, top + console::cellHeight - 1);
    bool isBar = barColour != 0;
    for (int y = 0; y < console::cellHeight && isBar; ++y)
        for (int x = 0; x < console::cellWidth && isBar; ++x)
            isBar = virtual_machine::pixel(left + x, top + y) ==
                    (y >= console::cellHeight - 2 ? barColour : 0);
    if (isBar) {
        if (colour != nullptr) *colour = barColour;
        return textCursorMark;
    }
    for (int c = ' '; c <= '~'; ++c) {
        const std::uint8_t* glyph = console::glyphFor(static_cast<unsigned char>(c));
        int ink = 0;
        bool fits = true;
        for (int y = 0; y < console::cellHeight && fits; ++y)
            for (int x = 0; x < console::cellWidth && fits; ++x) {
                const int pixel = virtual_machine::pixel(left + x, top + y);
                if ((glyph[y] & (0x80 >> x)) == 0)
                    fits = pixel == 0;
                else if (ink == 0)
                    fits = (ink = pixel) != 0;
                else
                    fits = pixel == ink;
            }
        if (fits) {
            if (colour != nullptr) *colour = ink;
            return static_cast<char>(c);
        }
    }
    return '?';
}

// The characters of a text row, without its trailing blanks.
inline std::string rowText(int row) {
    std::string text;
    for (int column = 1; column <= console::textColumns; ++column)
        text += cellCharacter(row, column);
    return text.erase(text.find_last_not_of(' ') + 1);
}

// The one colour of a row's ink; 0 for a blank row, -1 for a row in more than one colour.
inline int rowColour(int row) {
    int found = 0;
    for (int column = 1; column <= console::textColumns; ++column) {
        int colour = 0;
        if (cellCharacter(row, column, &colour) == '?') return -1;
        if (colour == 0) continue;
        if (found != 0 && colour != found) return -1;
        found = colour;
    }
    return found;
}
