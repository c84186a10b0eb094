// The 640 × 480 16-colour screen with its 80 × 30 text grid, points and lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

inline constexpr int textColumns = 80;
inline constexpr int textWindowRows = 29;  // rows 1–29 advance and scroll; row 30 is never used
inline constexpr int cellWidth = 8;
inline constexpr int cellHeight = 16;

// The title the window shows; set once, before openScreen.
void setScreenTitle(std::string_view title);
void openScreen();
void clearScreen();
void setTextColour(int colour);
void locate(int row, int column);
// Prints the characters at the cursor and moves to column 1 of the next row.
void printLine(std::string_view text);
// Prints the characters at the cursor and leaves the cursor behind the last one.
void printText(std::string_view text);
// Moves the cursor to column 1 of the next row, scrolling rows 1–29 at the bottom.
void newLine();
void plotPoint(float x, float y, int colour);
void drawLine(float x1, float y1, float x2, float y2, int colour);
struct LineEnds {
    float fromX, fromY, toX, toY;
};
// The lines in their order, each as drawLine draws it.
void drawLines(const LineEnds* lines, std::size_t count, int colour);

// Lines of one colour gathered one by one and drawn a batch at a time, in their order: one call
// draws many lines. drawBatch draws what is left.
struct LineBatch {
    explicit LineBatch(int lineColour) : colour(lineColour) {}
    std::array<LineEnds, 64> lines;  // left unset: only the first count are read
    std::size_t count = 0;
    int colour;
};
inline void drawBatch(LineBatch& batch) {
    drawLines(batch.lines.data(), batch.count, batch.colour);
    batch.count = 0;
}
inline void addLine(LineBatch& batch, float fromX, float fromY, float toX, float toY) {
    batch.lines[batch.count++] = {fromX, fromY, toX, toY};
    if (batch.count == batch.lines.size()) drawBatch(batch);
}

// The lines drawn while a group is open reach the presenter together when it closes, their rows
// marked once instead of line by line (a ring is drawn in microseconds, a frame shown every
// few milliseconds). Where the machine paces the drawing line by line, each line is still shown
// as it is drawn.
class LineGroup {
  public:
    LineGroup();
    ~LineGroup();
    LineGroup(const LineGroup&) = delete;
    LineGroup& operator=(const LineGroup&) = delete;

  private:
    bool inOuterGroup_;
};

struct TextCursor {
    int row;
    int column;
};
TextCursor textCursor();
int textColour();

std::uint8_t pixelAt(int x, int y);

}  // namespace console
