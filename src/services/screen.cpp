#include "services/screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/machine.h"
#include "services/context.h"
#include "services/font.h"

namespace console {

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;

ConsoleState& text() {
    return services::context.console;
}

void checkColour(int colour, const char* call) {
    if (colour < 0 || colour > 15)
        machine::fail(std::string(call) + ": colour " + std::to_string(colour) +
                      " is outside 0-15");
}

inline void storePixel(std::uint8_t* pixels, int x, int y, int colour) {
    machine::storePixel(&pixels[y * width + x], static_cast<std::uint8_t>(colour));
}

// The presenter converts only the rows named here; every write to the framebuffer ends here.
void changed(int firstRow, int lastRow) {
    machine::rowsChanged(firstRow, lastRow);
    machine::frameChanged();
}

// A line's rows: marked at once, or gathered until its group closes. The marks of a group come
// after all its pixel stores, as the presenter reads the pixels after taking the marks.
void lineDrawn(int firstRow, int lastRow) {
    ConsoleState& t = text();
    if (!t.groupingLines) return changed(firstRow, lastRow);
    t.groupFirstRow = std::min(t.groupFirstRow, firstRow);
    t.groupLastRow = std::max(t.groupLastRow, lastRow);
}

void fillRows(int firstRow, int rowCount, int colour) {
    machine::fillRows(firstRow, rowCount, static_cast<std::uint8_t>(colour));
}

// Rounds half to even, as the default floating-point mode does. Coordinates far off the
// screen are held at a bound that keeps the clipping arithmetic inside 64 bits.
inline std::int64_t toPixel(float coordinate) {
    constexpr float bound = 1 << 20;
#if defined(__x86_64__)
    // One instruction in the current rounding mode, as std::rint, which needs SSE4.1 for that.
    return _mm_cvtss_si64(_mm_set_ss(std::clamp(coordinate, -bound, bound)));
#else
    // std::rint is expanded inline where std::lrint is a library call.
    return static_cast<std::int64_t>(std::rint(std::clamp(coordinate, -bound, bound)));
#endif
}

void drawCell(int row, int column, unsigned char character) {
    const std::uint8_t* glyph = glyphFor(character);
    std::uint8_t* pixels = machine::framebuffer();
    const int left = (column - 1) * cellWidth;
    const int top = (row - 1) * cellHeight;
    for (int y = 0; y < cellHeight; ++y)
        for (int x = 0; x < cellWidth; ++x)
            storePixel(pixels, left + x, top + y,
                       (glyph[y] & (0x80 >> x)) != 0 ? text().textColour : 0);
    machine::rowsChanged(top, top + cellHeight - 1);
}

// Scrolls text rows 1–29 up by one; the row that comes in at the bottom is colour 0.
void scrollTextWindow() {
    std::uint8_t* pixels = machine::framebuffer();
    const int windowPixelRows = textWindowRows * cellHeight;
    for (int i = 0; i < (windowPixelRows - cellHeight) * width; i += 8)
        machine::storePixels8(&pixels[i], machine::loadPixels8(&pixels[i + cellHeight * width]));
    fillRows(windowPixelRows - cellHeight, cellHeight, 0);
    machine::rowsChanged(0, windowPixelRows - 1);
}

// 2^32 / n rounded up for every length of a line on the screen: a multiplication is quicker
// than the division.
constexpr auto reciprocals = [] {
    std::array<std::uint64_t, width> table{};
    for (std::uint64_t n = 1; n < width; ++n)
        table[n] = ((std::uint64_t{1} << 32) + n - 1) / n;
    return table;
}();

// Rounds the exact fraction num / den (den > 0) to the nearest whole number, halves to even.
std::int64_t roundFraction(std::int64_t num, std::int64_t den) {
    std::int64_t quotient = num / den;
    std::int64_t remainder = num % den;
    if (remainder < 0) {
        remainder += den;
        --quotient;
    }
    const std::int64_t twice = 2 * remainder;
    if (twice > den || (twice == den && (quotient & 1) != 0)) ++quotient;
    return quotient;
}

// Clips the segment (x1,y1)-(x2,y2), x1 <= x2, to the screen. A clipped end lies on the edge
// with its other coordinate rounded. Returns false when nothing of the line is on the screen.
bool clipToScreen(std::int64_t& x1, std::int64_t& y1, std::int64_t& x2, std::int64_t& y2) {
    // Parameter interval [tLow, tHigh] of the line, kept as exact fractions over dt.
    const std::int64_t dx = x2 - x1;
    const std::int64_t dy = y2 - y1;
    // t in [0, 1] scaled: t = num / den with den = 1 when the line is a point.
    std::int64_t lowNum = 0, lowDen = 1, highNum = 1, highDen = 1;
    auto clipEdge = [&](std::int64_t delta, std::int64_t distance) {
        // Keeps the part where delta * t <= distance.
        if (delta == 0) return distance >= 0;
        std::int64_t num = distance, den = delta;
        if (den < 0) {
            num = -num;
            den = -den;
            // delta < 0: t >= distance / delta
            if (num * lowDen > lowNum * den) {
                lowNum = num;
                lowDen = den;
            }
        } else if (num * highDen < highNum * den) {
            highNum = num;
            highDen = den;
        }
        return true;
    };
    if (!clipEdge(-dx, x1) || !clipEdge(dx, width - 1 - x1) || !clipEdge(-dy, y1) ||
        !clipEdge(dy, height - 1 - y1))
        return false;
    if (lowNum * highDen > highNum * lowDen) return false;
    const std::int64_t startX = x1, startY = y1;
    if (lowNum != 0) {
        x1 = startX + roundFraction(dx * lowNum, lowDen);
        y1 = startY + roundFraction(dy * lowNum, lowDen);
    }
    if (highNum != highDen) {
        x2 = startX + roundFraction(dx * highNum, highDen);
        y2 = startY + roundFraction(dy * highNum, highDen);
    }
    return x1 >= 0 && x1 < width && x2 >= 0 && x2 < width && y1 >= 0 && y1 < height && y2 >= 0 &&
           y2 < height;
}

}  // namespace

void setScreenTitle(std::string_view title) {
    text().title = title;
}

void openScreen() {
    machine::openDisplay(text().title);
    clearScreen();
}

void clearScreen() {
    fillRows(0, height, 0);
    text().cursorRow = 1;
    text().cursorColumn = 1;
    changed(0, height - 1);
}

void setTextColour(int colour) {
    checkColour(colour, "setTextColour");
    text().textColour = colour;
}

void locate(int row, int column) {
    if (row < 1 || row > textWindowRows || column < 1 || column > textColumns)
        machine::fail("locate(" + std::to_string(row) + ", " + std::to_string(column) +
                      "): outside rows 1-29, columns 1-80");
    text().cursorRow = row;
    text().cursorColumn = column;
}

void printText(std::string_view characters) {
    ConsoleState& t = text();
    for (const char character : characters) {
        if (t.cursorColumn > textColumns) newLine();  // a full row continues on the next
        drawCell(t.cursorRow, t.cursorColumn, static_cast<unsigned char>(character));
        ++t.cursorColumn;
    }
    machine::frameChanged();
}

void newLine() {
    ConsoleState& t = text();
    t.cursorColumn = 1;
    if (t.cursorRow >= textWindowRows)
        scrollTextWindow();
    else
        ++t.cursorRow;
    machine::frameChanged();
}

void printLine(std::string_view characters) {
    printText(characters);
    newLine();
}

void plotPoint(float x, float y, int colour) {
    checkColour(colour, "plotPoint");
    const std::int64_t px = toPixel(x);
    const std::int64_t py = toPixel(y);
    if (px < 0 || px >= width || py < 0 || py >= height) return;
    storePixel(machine::framebuffer(), static_cast<int>(px), static_cast<int>(py), colour);
    changed(static_cast<int>(py), static_cast<int>(py));
}

void drawLine(float fromX, float fromY, float toX, float toY, int colour) {
    if (colour < 0 || colour > 15) checkColour(colour, "drawLine");
    std::int64_t x1 = toPixel(fromX), y1 = toPixel(fromY), x2 = toPixel(toX), y2 = toPixel(toY);
    // Ordered by x, so that a line covers the same pixels whichever end comes first. Without
    // branches, here and below: which way a line of a ring goes cannot be predicted, and each
    // wrong guess costs as much as several pixels.
    const std::int64_t swap = -static_cast<std::int64_t>(x2 < x1);
    const std::int64_t xSwap = (x1 ^ x2) & swap, ySwap = (y1 ^ y2) & swap;
    x1 ^= xSwap;
    x2 ^= xSwap;
    y1 ^= ySwap;
    y2 ^= ySwap;
    const bool onScreen =
        (x1 | (width - 1 - x2) | y1 | (height - 1 - y1) | y2 | (height - 1 - y2)) >= 0;
    if (!onScreen && !clipToScreen(x1, y1, x2, y2)) return;

    // Masks instead of conditions: one loop for lines up and down, one branch for the major axis.
    const std::int64_t up = -static_cast<std::int64_t>(y2 < y1);
    const std::int64_t dx = x2 - x1;
    const std::int64_t dy = ((y2 - y1) ^ up) - up;
    const std::int64_t rowStep = (width ^ up) - up;
    const std::int64_t alongX = -static_cast<std::int64_t>(dx > dy);
    const std::int64_t major = (dx & alongX) | (dy & ~alongX);
    const std::int64_t minor = (dy & alongX) | (dx & ~alongX);
    // Step k moves the minor coordinate by floor(k * minor / major + 3/4). The slope in 32.32
    // fixed point, minor times 2^32 / major rounded up, overshoots by less than major / 2^32 a
    // step, under 640^2 / 2^32 over a line, while the exact value stays at least 1 / (4 * major)
    // below the next whole number: the floor is exact, and no pixel waits for an error term of
    // the one before.
    const std::uint64_t slope = std::uint64_t(minor) * reciprocals[major];
    std::uint8_t* const start = machine::framebuffer() + y1 * width + x1;
    const auto draw = [&](std::int64_t majorStep, auto minorStep) {
        const auto store = [&](std::int64_t k) {
            const std::uint64_t position = (std::uint64_t{3} << 30) + std::uint64_t(k) * slope;
            machine::storePixel(
                start + k * majorStep + static_cast<std::int64_t>(position >> 32) * minorStep,
                static_cast<std::uint8_t>(colour));
        };
        std::int64_t k = 0;
        for (; k + 3 <= major; k += 4) {
            store(k);
            store(k + 1);
            store(k + 2);
            store(k + 3);
        }
        // The last zero to three pixels, with the end pixel stored again in place of the missing.
        store(std::min(k, major));
        store(std::min(k + 1, major));
        store(std::min(k + 2, major));
    };
    if (alongX)
        draw(1, rowStep);
    else
        draw(rowStep, std::integral_constant<std::int64_t, 1>{});
    lineDrawn(static_cast<int>(std::min(y1, y2)), static_cast<int>(std::max(y1, y2)));
}

LineGroup::LineGroup() : inOuterGroup_(text().groupingLines) {
    text().groupingLines = inOuterGroup_ || !machine::frameChangesPaced();
}

LineGroup::~LineGroup() {
    ConsoleState& t = text();
    if (inOuterGroup_) return;
    t.groupingLines = false;
    if (t.groupFirstRow <= t.groupLastRow) changed(t.groupFirstRow, t.groupLastRow);
    t.groupFirstRow = height;
    t.groupLastRow = -1;
}

TextCursor textCursor() {
    return {text().cursorRow, text().cursorColumn};
}
int textColour() {
    return text().textColour;
}

std::uint8_t pixelAt(int x, int y) {
    return machine::loadPixel(&machine::framebuffer()[y * width + x]);
}

}  // namespace console
