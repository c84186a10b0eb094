// drawLine against its anchors, all in one loop, iteration by iteration (bench/paired.h): the
// drawLine of before (a copy kept here), SDL2's software renderer drawing the same lines into an
// 8-bit surface, and plain stores of exactly the pixels drawLine sets. The lines are those of
// chase images as runChase draws them, ring by ring in line groups (bench/recorded_lines.h),
// and random long lines.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "paired.h"
#include "platform/palette.h"
#include "recorded_lines.h"
#include "services/context.h"

using recorded::failCheck;
using recorded::Line;
using recorded::LineSet;

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;

// The drawLine of before, kept as the anchor: rounding and ordering the ends, choosing the
// direction with masks, a multiplication for every pixel's place, the rows marked in the line
// group. Lines that must be clipped (one in thousands here) are left to drawLine.
namespace before {

inline std::int64_t toPixel(float coordinate) {
    constexpr float bound = 1 << 20;
#if defined(__x86_64__)
    return _mm_cvtss_si64(_mm_set_ss(std::clamp(coordinate, -bound, bound)));
#else
    return static_cast<std::int64_t>(std::rint(std::clamp(coordinate, -bound, bound)));
#endif
}

constexpr auto reciprocals = [] {
    std::array<std::uint64_t, width> table{};
    for (std::uint64_t n = 1; n < width; ++n)
        table[n] = ((std::uint64_t{1} << 32) + n - 1) / n;
    return table;
}();

void lineDrawn(int firstRow, int lastRow) {
    console::ConsoleState& t = services::context.console;
    if (!t.groupingLines) {
        machine::rowsChanged(firstRow, lastRow);
        machine::frameChanged();
        return;
    }
    t.groupFirstRow = std::min(t.groupFirstRow, firstRow);
    t.groupLastRow = std::max(t.groupLastRow, lastRow);
}

void drawLine(float fromX, float fromY, float toX, float toY, int colour) {
    if (colour < 0 || colour > 15) failCheck("colour outside 0-15");
    std::int64_t x1 = toPixel(fromX), y1 = toPixel(fromY), x2 = toPixel(toX), y2 = toPixel(toY);
    const std::int64_t swap = -static_cast<std::int64_t>(x2 < x1);
    const std::int64_t xSwap = (x1 ^ x2) & swap, ySwap = (y1 ^ y2) & swap;
    x1 ^= xSwap;
    x2 ^= xSwap;
    y1 ^= ySwap;
    y2 ^= ySwap;
    const bool onScreen =
        (x1 | (width - 1 - x2) | y1 | (height - 1 - y1) | y2 | (height - 1 - y2)) >= 0;
    if (!onScreen) return console::drawLine(fromX, fromY, toX, toY, colour);
    const std::int64_t up = -static_cast<std::int64_t>(y2 < y1);
    const std::int64_t dx = x2 - x1;
    const std::int64_t dy = ((y2 - y1) ^ up) - up;
    const std::int64_t rowStep = (width ^ up) - up;
    const std::int64_t alongX = -static_cast<std::int64_t>(dx > dy);
    const std::int64_t major = (dx & alongX) | (dy & ~alongX);
    const std::int64_t minor = (dy & alongX) | (dx & ~alongX);
    const std::uint64_t slope = std::uint64_t(minor) * reciprocals[major];
    std::uint8_t* const start = machine::framebuffer() + y1 * width + x1;
    // Always inlined: GCC stops inlining these lambdas once this file grows, which doubled the
    // anchor's time.
    const auto draw = [&](std::int64_t majorStep, auto minorStep) __attribute__((always_inline)) {
        const auto store = [&](std::int64_t k) __attribute__((always_inline)) {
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

void drawOne(const Line& l) {
    drawLine(l.x1, l.y1, l.x2, l.y2, l.colour);
}

// A line's work but its pixels, the floor of its fixed cost: the call, the ends rounded and
// tested, the rows marked.
[[gnu::noinline]] void endsAndMarks(float fromX, float fromY, float toX, float toY, int colour) {
    if (colour < 0 || colour > 15) failCheck("colour outside 0-15");
    const std::int64_t x1 = toPixel(fromX), y1 = toPixel(fromY), x2 = toPixel(toX),
                       y2 = toPixel(toY);
    if ((x1 | (width - 1 - x1) | x2 | (width - 1 - x2) | y1 | (height - 1 - y1) | y2 |
         (height - 1 - y2)) < 0)
        return console::drawLine(fromX, fromY, toX, toY, colour);
    lineDrawn(static_cast<int>(std::min(y1, y2)), static_cast<int>(std::max(y1, y2)));
}

}  // namespace before

// The lines of the set for which keep(line's pixel count) holds, rings kept as groups.
template <typename Keep>
LineSet subset(const LineSet& set, Keep keep) {
    LineSet part;
    part.imageStarts.push_back(0);
    for (std::size_t ring = 0; ring < set.ringStarts.size(); ++ring) {
        const std::size_t end =
            ring + 1 < set.ringStarts.size() ? set.ringStarts[ring + 1] : set.lines.size();
        bool opened = false;
        for (std::size_t i = set.ringStarts[ring]; i < end; ++i) {
            if (!keep(set.pixelsOf(i))) continue;
            if (!opened) part.ringStarts.push_back(part.lines.size());
            opened = true;
            part.firstPixel.push_back(part.pixelOffsets.size());
            part.lines.push_back(set.lines[i]);
            part.pixelOffsets.insert(
                part.pixelOffsets.end(),
                set.pixelOffsets.begin() + std::ptrdiff_t(set.firstPixel[i]),
                set.pixelOffsets.begin() + std::ptrdiff_t(set.firstPixel[i + 1]));
        }
    }
    part.firstPixel.push_back(part.pixelOffsets.size());
    return part;
}

// Random lines across the screen, at least half its width long along the major axis, as one
// image of rings of 16 lines.
LineSet longLineSet() {
    LineSet set;
    std::mt19937 random(20240501);
    std::uniform_real_distribution<float> x(0, width - 0.5f), y(0, height - 0.5f);
    std::uniform_int_distribution<int> colour(1, 15);
    while (set.lines.size() < 2000) {
        const Line line{x(random), y(random), x(random), y(random), colour(random)};
        if (std::max(std::fabs(line.x2 - line.x1), std::fabs(line.y2 - line.y1)) >= width / 2) {
            if (set.lines.size() % 16 == 0) set.ringStarts.push_back(set.lines.size());
            set.lines.push_back(line);
        }
    }
    set.imageStarts.push_back(0);
    recorded::checkRuleAndCollectPixels(set);
    return set;
}

struct Sets {
    LineSet defaults = recorded::chaseImages(100);
    std::size_t medianPixels = [this] {
        std::vector<std::size_t> counts;
        for (std::size_t i = 0; i < defaults.lines.size(); ++i)
            counts.push_back(defaults.pixelsOf(i));
        std::nth_element(counts.begin(), counts.begin() + std::ptrdiff_t(counts.size() / 2),
                         counts.end());
        return counts[counts.size() / 2];
    }();
    LineSet shorter = subset(defaults, [this](std::size_t n) { return n < medianPixels; });
    LineSet longer = subset(defaults, [this](std::size_t n) { return n >= medianPixels; });
    // Three points shrink to a dot within a hundred of their 3,332 steps: lines of a pixel or
    // two, where the cost of a line is all there is.
    LineSet threePoints = recorded::chaseImages(3, 3, 10000);
    LineSet longLines = longLineSet();
};

const Sets& sets() {
    static const Sets s;
    return s;
}

// An 8-bit 640 x 480 surface with the same 16 colours, drawn on by SDL's software renderer.
struct SdlTarget {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

SdlTarget& sdlTarget() {
    static SdlTarget target = [] {
        SdlTarget t;
        t.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
        if (t.surface == nullptr) failCheck(std::string("no SDL surface: ") + SDL_GetError());
        SDL_Color colours[16];
        for (int i = 0; i < 16; ++i)
            colours[i] = {machine::palette[i].red, machine::palette[i].green,
                          machine::palette[i].blue, 255};
        SDL_SetPaletteColors(t.surface->format->palette, colours, 0, 16);
        t.renderer = SDL_CreateSoftwareRenderer(t.surface);
        if (t.renderer == nullptr) failCheck(std::string("no SDL renderer: ") + SDL_GetError());
        return t;
    }();
    return target;
}

// As a program on SDL would: the draw colour is set when it changes, the ends are rounded.
void drawWithSdl(SDL_Renderer* renderer, const std::vector<Line>& lines) {
    int colour = -1;
    for (const Line& line : lines) {
        if (line.colour != colour) {
            colour = line.colour;
            const machine::Rgb c = machine::palette[colour];
            SDL_SetRenderDrawColor(renderer, c.red, c.green, c.blue, 255);
        }
        SDL_RenderDrawLine(renderer, int(std::lrint(line.x1)), int(std::lrint(line.y1)),
                           int(std::lrint(line.x2)), int(std::lrint(line.y2)));
    }
    SDL_RenderFlush(renderer);
}

// SDL must have drawn about as many pixels as drawLine, or its side of the race is not real.
void checkSdlDrew(const LineSet& set) {
    SdlTarget& sdl = sdlTarget();
    SDL_FillRect(sdl.surface, nullptr, 0);
    std::vector<Line> oneColour = set.lines;
    for (Line& line : oneColour)
        line.colour = 15;
    recorded::freshChase();
    for (const Line& line : oneColour)
        recorded::drawLine(line);
    const std::size_t ours = std::size_t(countPixels(15));
    drawWithSdl(sdl.renderer, oneColour);
    std::size_t theirs = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row =
            static_cast<const std::uint8_t*>(sdl.surface->pixels) + y * sdl.surface->pitch;
        theirs += std::size_t(std::count(row, row + width, std::uint8_t(15)));
    }
    if (theirs < ours * 9 / 10 || theirs > ours * 11 / 10)
        failCheck("SDL set " + std::to_string(theirs) + " pixels where drawLine set " +
                  std::to_string(ours));
}

// The anchor must draw what drawLine draws, in every set, and mark the same rows.
void checkBeforeDrawsTheSame(const LineSet& set) {
    recorded::freshChase();
    int first = 0, last = 0;
    virtual_machine::changedRows().take(first, last);
    recorded::drawRingsAsRunChase(set, 0, set.lines.size());
    const std::string now = screenSnapshot();
    const bool marked = virtual_machine::changedRows().take(first, last);
    int firstBefore = 0, lastBefore = 0;
    console::clearScreen();
    virtual_machine::changedRows().take(firstBefore, lastBefore);
    recorded::drawRings(set, 0, set.lines.size(), before::drawOne);
    const bool markedBefore = virtual_machine::changedRows().take(firstBefore, lastBefore);
    if (screenSnapshot() != now || marked != markedBefore || first != firstBefore ||
        last != lastBefore)
        failCheck("the drawLine of before draws or marks other pixels than drawLine");
}

paired::Side velmora(const LineSet& set) {
    return {"velmora", [&set] { recorded::drawRingsAsRunChase(set, 0, set.lines.size()); }};
}
paired::Side anchor(const LineSet& set) {
    return {"before", [&set] { recorded::drawRings(set, 0, set.lines.size(), before::drawOne); }};
}

// drawLine against the drawLine of before, SDL and the plain stores.
void compareSides(benchmark::State& st, const LineSet& set) {
    checkSdlDrew(set);
    SdlTarget& sdl = sdlTarget();
    recorded::freshChase();
    std::uint8_t* pixels = machine::framebuffer();
    const paired::Result r = paired::run(
        st, {velmora(set),
             anchor(set),
             {"sdl", [&] { drawWithSdl(sdl.renderer, set.lines); }},
             {"stores", [&] { recorded::storePixels(set, 0, set.lines.size(), pixels); }}});
    const double lines = double(set.lines.size());
    const double pixelCount = double(set.pixelOffsets.size());
    st.counters["lines"] = lines;
    st.counters["pixels"] = pixelCount;
    paired::reportClock(st, r);
    paired::reportTime(st, r, "velmora", lines, "line");
    paired::reportTime(st, r, "before", lines, "line");
    st.counters["velmora_cycles_per_pixel"] = r.cycles("velmora") / pixelCount;
    st.counters["stores_cycles_per_pixel"] = r.cycles("stores") / pixelCount;
    paired::reportRatio(st, r, "sdl", "velmora", "sdl_over_velmora");
    paired::reportRatio(st, r, "before", "velmora", "before_over_velmora");
    paired::reportRatio(st, r, "velmora", "stores", "velmora_over_stores");
}

void BM_DrawLine_ChaseImages(benchmark::State& st) {
    compareSides(st, sets().defaults);
}
void BM_DrawLine_RandomLongLines(benchmark::State& st) {
    compareSides(st, sets().longLines);
}

// A line's fixed cost and its cost a pixel, on the default images' lines: the shorter and the
// longer half of them, each in drawing order, give two equations, time = lines x fixed +
// pixels x per pixel, solved iteration by iteration.
void BM_DrawLine_FixedAndPerPixel(benchmark::State& st) {
    const LineSet& shorter = sets().shorter;
    const LineSet& longer = sets().longer;
    recorded::freshChase();
    auto named = [](paired::Side side, const char* half) {
        side.name += half;
        return side;
    };
    const paired::Result r = paired::run(
        st, {named(velmora(shorter), "_shorter"),
             named(velmora(longer), "_longer"),
             named(anchor(shorter), "_shorter"),
             named(anchor(longer), "_longer"),
             {"no_pixels", [&] {
                  recorded::drawRings(shorter, 0, shorter.lines.size(), [](const Line& l) {
                      before::endsAndMarks(l.x1, l.y1, l.x2, l.y2, l.colour);
                  });
              }}});
    const double ls = double(shorter.lines.size()), ps = double(shorter.pixelOffsets.size());
    const double ll = double(longer.lines.size()), pl = double(longer.pixelOffsets.size());
    const double determinant = ls * pl - ll * ps;
    for (const std::string side : {"velmora", "before"}) {
        const std::size_t s = r.index(side + "_shorter"), l = r.index(side + "_longer");
        auto fixed = [&](const std::vector<double>& t) {
            return (t[s] * pl - t[l] * ps) / determinant;
        };
        auto perPixel = [&](const std::vector<double>& t) {
            return (ls * t[l] - ll * t[s]) / determinant;
        };
        st.counters[side + "_cycles_a_line"] = r.cyclesOf(fixed);
        st.counters[side + "_cycles_a_line_p10"] = r.cyclesOf(fixed, 10);
        st.counters[side + "_cycles_a_line_p90"] = r.cyclesOf(fixed, 90);
        st.counters[side + "_cycles_a_pixel"] = r.cyclesOf(perPixel);
        st.counters[side + "_cycles_a_pixel_p10"] = r.cyclesOf(perPixel, 10);
        st.counters[side + "_cycles_a_pixel_p90"] = r.cyclesOf(perPixel, 90);
    }
    st.counters["no_pixels_cycles_a_line"] = r.cycles("no_pixels") / ls;
    st.counters["pixels_a_line_shorter"] = ps / ls;
    st.counters["pixels_a_line_longer"] = pl / ll;
    paired::reportClock(st, r);
}

// The lines of three 3-point, 10,000-trace images: drawLine against the drawLine of before.
void BM_DrawLine_ThreePointImages(benchmark::State& st) {
    const LineSet& set = sets().threePoints;
    recorded::freshChase();
    const paired::Result r = paired::run(st, {velmora(set), anchor(set)});
    const double lines = double(set.lines.size());
    st.counters["lines"] = lines;
    st.counters["pixels"] = double(set.pixelOffsets.size());
    paired::reportClock(st, r);
    paired::reportTime(st, r, "velmora", lines, "line");
    paired::reportTime(st, r, "before", lines, "line");
    paired::reportRatio(st, r, "velmora", "before", "velmora_over_before");
}

BENCHMARK(BM_DrawLine_ChaseImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLine_FixedAndPerPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLine_ThreePointImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLine_RandomLongLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The checks of every line set run before any timing, so that a smoke run catches a fault.
    const Sets& s = sets();
    for (const LineSet* set : {&s.defaults, &s.threePoints, &s.longLines})
        checkBeforeDrawsTheSame(*set);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
