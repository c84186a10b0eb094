#include "services/screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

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

[[noreturn, gnu::cold, gnu::noinline]] void colourOutOfRange(int colour, const char* call) {
    machine::fail(std::string(call) + ": colour " + std::to_string(colour) + " is outside 0-15");
}

inline void checkColour(int colour, const char* call) {
    if (colour < 0 || colour > 15) colourOutOfRange(colour, call);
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
// screen are held at a bound that keeps the clipping arithmetic inside 64 bits; NaN is held at
// the lower bound.
constexpr float pixelBound = 1 << 20;
#if defined(__wasm__)
// The sum with 1.5 * 2^23 is rounded to a whole number in the current rounding mode, and its
// mantissa's low bits hold the coordinate's, if it is within 2^22: the browser's machine checks
// a conversion to an integer for its range, a branch a coordinate. Past that, or for a NaN, the
// sum lies outside 2^23 to 2^24 and the result is outside the screen.
inline std::int32_t roundedBySum(float coordinate) {
    const float shifted = coordinate + 0x1.8p23f;
    std::uint32_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<std::int32_t>(bits - 0x4B400000u);
}
#endif
inline std::int64_t toPixel(float coordinate) {
    const float held = coordinate >= -pixelBound ? std::min(coordinate, pixelBound) : -pixelBound;
#if defined(__x86_64__)
    // One conversion in the current rounding mode, as std::rint, which needs SSE4.1 for that.
    return _mm_cvtss_si64(_mm_set_ss(held));
#elif defined(__wasm__)
    return roundedBySum(held);
#else
    // std::rint is expanded inline where std::lrint is a library call.
    return static_cast<std::int64_t>(std::rint(held));
#endif
}

// The two ends of a line, each coordinate as toPixel gives it where both are on the screen, and
// whether they are.
struct Ends {
    std::int64_t x1, y1, x2, y2;
    bool onScreen;
};
inline Ends toPixels(float x1, float y1, float x2, float y2) {
#if defined(__x86_64__)
    // All four at once, without branches and not held at the bounds, which would cost the line
    // its start: a NaN or a value past 32 bits becomes INT32_MIN, which is off the screen.
    const __m128i rounded = _mm_cvtps_epi32(_mm_setr_ps(x1, y1, x2, y2));
    const __m128i outside = _mm_or_si128(
        _mm_cmpgt_epi32(rounded, _mm_setr_epi32(width - 1, height - 1, width - 1, height - 1)),
        _mm_cmpgt_epi32(_mm_setzero_si128(), rounded));
    const std::int64_t first = _mm_cvtsi128_si64(rounded);
    const std::int64_t second = _mm_cvtsi128_si64(_mm_unpackhi_epi64(rounded, rounded));
    return {std::int32_t(first), first >> 32, std::int32_t(second), second >> 32,
            _mm_movemask_epi8(outside) == 0};
#else
#if defined(__wasm__)
    // Not held at the bounds, as above.
    const std::int64_t a = roundedBySum(x1), b = roundedBySum(y1), c = roundedBySum(x2),
                       d = roundedBySum(y2);
#else
    const std::int64_t a = toPixel(x1), b = toPixel(y1), c = toPixel(x2), d = toPixel(y2);
#endif
    return {a, b, c, d,
            (a | (width - 1 - a) | c | (width - 1 - c) | b | (height - 1 - b) | d |
             (height - 1 - d)) >= 0};
#endif
}

// The machine's framebuffer, kept in the console's state.
inline std::uint8_t* framePixels() {
    return text().pixels;
}

void drawCell(int row, int column, unsigned char character) {
    const std::uint8_t* glyph = glyphFor(character);
    std::uint8_t* pixels = framePixels();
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
    std::uint8_t* pixels = framePixels();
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

// The pixels of every line of fewer than shortestLong steps, as offsets from its first: by the
// line's major axis (along y, along x), whether it rises, its major and its minor length. Step k
// moves the minor coordinate by floor(k * minor / major + 3/4); offsets past the last pixel
// repeat it, so that every short line is shortestLong stores without a branch.
// Sixteen pixels a turn of the long lines' loops, measured faster than four or eight: fewer
// turns a line, and fewer counts of turns for the branch predictor to tell apart.
constexpr int shortestLong = 16;
using ShortLineTable =
    std::array<std::array<std::int16_t, shortestLong>, 2 * 2 * shortestLong * shortestLong>;
// Worked out as the program starts, not stored in it: 32 KiB that the page need not download.
ShortLineTable makeShortLines() {
    ShortLineTable table{};
    for (int alongX = 0; alongX < 2; ++alongX)
        for (int up = 0; up < 2; ++up)
            for (int major = 0; major < shortestLong; ++major)
                for (int minor = 0; minor <= major; ++minor)
                    for (int k = 0; k < shortestLong; ++k) {
                        const int step = std::min(k, major);
                        const int moved =
                            major == 0 ? 0 : (4 * step * minor + 3 * major) / (4 * major);
                        const int rowStep = up != 0 ? -width : width;
                        const int offset =
                            alongX != 0 ? step + moved * rowStep : step * rowStep + moved;
                        table[std::size_t(
                            ((alongX * 2 + up) * shortestLong + major) * shortestLong + minor)]
                             [std::size_t(k)] = std::int16_t(offset);
                    }
    return table;
}
const ShortLineTable shortLines = makeShortLines();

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

// The pixels of a line of at least shortestLong steps from start to end, each step one along
// the major axis.
[[gnu::always_inline]] inline void drawLongLine(std::uint8_t* start, std::uint8_t* end,
                                                std::int64_t major, std::int64_t minor, bool alongX,
                                                std::int64_t rowStep, std::uint8_t pixel) {
    // Step k moves the minor coordinate by floor(k * minor / major + 3/4). The slope in 32.32
    // fixed point, minor times 2^32 / major rounded up, overshoots by less than major / 2^32 a
    // step, under 640^2 / 2^32 over a line, while the exact value stays at least
    // 1 / (4 * major) below the next whole number: the floor is exact. From one pixel to the
    // next the position grows by the slope, and the minor coordinate by the slope's whole part
    // (1 on a diagonal, else 0) and the carry out of the fraction: an add and an add with carry
    // a pixel, no multiplication.
    const std::uint64_t slope = std::uint64_t(minor) * reciprocals[std::size_t(major)];
    const auto slopeFraction = static_cast<std::uint32_t>(slope);
    std::uint32_t fraction = 3u << 30;
    const auto carried = [&]() __attribute__((always_inline)) {
        std::uint32_t sum;
        const bool carry = __builtin_add_overflow(fraction, slopeFraction, &sum);
        fraction = sum;
        return carry;
    };
    // The last shortestLong pixels, some of them stored again (no remainder to jump into),
    // stepped back from the end, whose place is known before the slope: the position falls by
    // the slope a step, the minor coordinate by its whole part and the borrow.
    std::uint32_t back = static_cast<std::uint32_t>((3u << 30) + std::uint64_t(major) * slope);
    const auto borrowed = [&]() __attribute__((always_inline)) {
        std::uint32_t difference;
        const bool borrow = __builtin_sub_overflow(back, slopeFraction, &difference);
        back = difference;
        return borrow;
    };
#if defined(__wasm__)
    if (alongX) {
        // A wasm store takes one address and a constant offset: each turn's sixteen stores are
        // at constant offsets from its first column plus the rows moved so far, one add a pixel
        // fewer than adding the column to the row.
        std::int32_t rows = 0;
        const auto rowStep32 = static_cast<std::int32_t>(rowStep);
        std::int64_t k = 0;
        for (; k + shortestLong - 1 < major; k += shortestLong) {
            std::uint8_t* const turn = start + k;
#pragma GCC unroll 16
            for (int i = 0; i < shortestLong; ++i) {
                machine::storePixel(turn + rows + i, pixel);
                rows += -static_cast<std::int32_t>(carried()) & rowStep32;
            }
        }
        std::uint8_t* const last = end - (shortestLong - 1);
        rows = 0;
#pragma GCC unroll 16
        for (int i = shortestLong - 1; i > 0; --i) {
            machine::storePixel(last + rows + i, pixel);
            rows -= -static_cast<std::int32_t>(borrowed()) & rowStep32;
        }
        machine::storePixel(last + rows, pixel);
        return;
    }
#endif
    if (alongX) {
        // The row moves by the carry and the column is the step, in the store's address: one
        // add a cycle on the row's chain, where a lea adding both takes two cycles a pixel.
        // Along x the slope is below 1 (minor < major): its whole part is 0.
        std::uint8_t* row = start;
        const auto next = [&](std::int64_t k) __attribute__((always_inline)) {
            machine::storePixel(row + k, pixel);
            row += -static_cast<std::int64_t>(carried()) & rowStep;
        };
        std::int64_t k = 0;
        for (; k + shortestLong - 1 < major; k += shortestLong) {
#pragma GCC unroll 16
            for (int i = 0; i < shortestLong; ++i)
                next(k + i);
        }
        row = end - major;
#pragma GCC unroll 16
        for (int i = 0; i < shortestLong - 1; ++i) {
            machine::storePixel(row + (major - i), pixel);
            row -= -static_cast<std::int64_t>(borrowed()) & rowStep;
        }
        machine::storePixel(row + (major - (shortestLong - 1)), pixel);
        return;
    }
    // Along y the column moves by the slope's whole part (1 on a diagonal) and the carry.
    const std::int64_t wholeStep = rowStep + static_cast<std::int64_t>(slope >> 32);
    std::uint8_t* at = start;
    const auto next = [&]() __attribute__((always_inline)) {
        machine::storePixel(at, pixel);
        at += wholeStep + static_cast<std::int64_t>(carried());
    };
    for (std::int64_t k = 0; k + shortestLong - 1 < major; k += shortestLong) {
#pragma GCC unroll 16
        for (int i = 0; i < shortestLong; ++i)
            next();
    }
    at = end;
#pragma GCC unroll 16
    for (int i = 0; i < shortestLong - 1; ++i) {
        machine::storePixel(at, pixel);
        at -= wholeStep + static_cast<std::int64_t>(borrowed());
    }
    machine::storePixel(at, pixel);
}

// Draws the line between two pixels on the screen, given in either order, and notes its rows.
// The rule steps from the left end (the first one, where both are alike). Masks instead of
// conditions: which way a line of a ring goes cannot be predicted, and each wrong guess costs
// as much as several pixels.
[[gnu::always_inline]] inline void drawOnScreen(std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                                std::int64_t y2, std::uint8_t pixel) {
    const std::int64_t across = x2 - x1, down = y2 - y1;
    const std::int64_t fromRight = across >> 63, upward = down >> 63;
    const std::int64_t dx = (across ^ fromRight) - fromRight;
    const std::int64_t dy = (down ^ upward) - upward;
    const auto top = static_cast<int>(y1 ^ ((y1 ^ y2) & upward));
    const auto bottom = static_cast<int>(y2 ^ ((y1 ^ y2) & upward));
    const std::int64_t place1 = y1 * width + x1, place2 = y2 * width + x2;
    std::uint8_t* const pixels = framePixels();
    if ((dx | dy) <= 1) {
        // Ends no more than a pixel apart either way: the line is its two ends (the lines of a
        // ring that has shrunk to a dot, thousands in an image of few points).
        machine::storePixel(pixels + place1, pixel);
        machine::storePixel(pixels + place2, pixel);
        return lineDrawn(top, bottom);
    }
    std::uint8_t* const start = pixels + (place1 ^ ((place1 ^ place2) & fromRight));
    std::uint8_t* const end = pixels + (place2 ^ ((place1 ^ place2) & fromRight));
    const std::int64_t rises = upward ^ fromRight;  // seen from the left end
    const bool alongX = dx > dy;
    const std::int64_t major = alongX ? dx : dy;
    const std::int64_t minor = alongX ? dy : dx;
    if (major >= shortestLong) {
        // In a group the rows are gathered first, as nothing is shown before it closes.
        const std::int64_t rowStep = (width ^ rises) - rises;
        const bool grouping = text().groupingLines;
        if (grouping) lineDrawn(top, bottom);
        drawLongLine(start, end, major, minor, alongX, rowStep, pixel);
        if (!grouping) changed(top, bottom);
        return;
    }
    const auto& offsets = shortLines[std::size_t(
        ((int(alongX) * 2 + int(rises & 1)) * shortestLong + major) * shortestLong + minor)];
#pragma GCC unroll 16
    for (const std::int16_t offset : offsets)
        machine::storePixel(start + offset, pixel);
    lineDrawn(top, bottom);
}

// A line with an end off the screen: what is left of it once clipped, if anything.
[[gnu::noinline]] void drawClipped(std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                   std::int64_t y2, std::uint8_t pixel) {
    // Clipped from its left end.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (clipToScreen(x1, y1, x2, y2)) drawOnScreen(x1, y1, x2, y2, pixel);
}

[[gnu::always_inline]] inline void drawOne(float fromX, float fromY, float toX, float toY,
                                           std::uint8_t pixel) {
    const Ends ends = toPixels(fromX, fromY, toX, toY);
    if (!ends.onScreen)
        return drawClipped(toPixel(fromX), toPixel(fromY), toPixel(toX), toPixel(toY), pixel);
    drawOnScreen(ends.x1, ends.y1, ends.x2, ends.y2, pixel);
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
    storePixel(framePixels(), static_cast<int>(px), static_cast<int>(py), colour);
    changed(static_cast<int>(py), static_cast<int>(py));
}

void drawLine(float fromX, float fromY, float toX, float toY, int colour) {
    checkColour(colour, "drawLine");
#if defined(__wasm__)
    // One copy of the drawing in the page's file, 4.7 KiB smaller: there a line alone is drawn
    // as a batch of one.
    const LineEnds line{fromX, fromY, toX, toY};
    drawLines(&line, 1, colour);
#else
    drawOne(fromX, fromY, toX, toY, static_cast<std::uint8_t>(colour));
#endif
}

// The call's work (its frame, the colour's check) once for all the lines.
void drawLines(const LineEnds* lines, std::size_t count, int colour) {
    checkColour(colour, "drawLines");
    for (const LineEnds& line : std::span(lines, count))
        drawOne(line.fromX, line.fromY, line.toX, line.toY, static_cast<std::uint8_t>(colour));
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
    return machine::loadPixel(&framePixels()[y * width + x]);
}

}  // namespace console
