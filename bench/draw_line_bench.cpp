// drawLine against SDL2's software renderer drawing the same lines into an 8-bit surface, and
// against plain stores of exactly the pixels drawLine sets. All three run in every iteration,
// on the same lines, so the ratios compare like with like.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "platform/machine.h"
#include "platform/palette.h"
#include "program_runner.h"
#include "services/clock_random.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;
constexpr int chaseImages = 100;
constexpr double firstSeed = 43200;  // noon; every image one second later, as the image loop
constexpr int longLines = 2000;

struct Line {
    float x1, y1, x2, y2;
    int colour;
};

struct LineSet {
    std::vector<Line> lines;
    std::vector<std::size_t> imageStarts;  // first line of each image; one entry for random lines
    // Every pixel that drawLine sets, line after line: line i owns [firstPixel[i],
    // firstPixel[i+1]).
    std::vector<std::uint32_t> pixelOffsets;
    std::vector<std::size_t> firstPixel;
};

[[noreturn]] void failCheck(const std::string& what) {
    std::fprintf(stderr, "draw_line_bench: %s\n", what.c_str());
    std::exit(1);
}

bool onScreen(long x, long y) {
    return x >= 0 && x < width && y >= 0 && y < height;
}

bool endsOnScreen(const Line& line) {
    return onScreen(std::lrint(line.x1), std::lrint(line.y1)) &&
           onScreen(std::lrint(line.x2), std::lrint(line.y2));
}

// The pixel rule evaluated directly, step by step, for a line whose ends are on the screen:
// ordered by x, the major axis is the longer one (y on a tie), and step k moves the minor
// coordinate by floor(k * minor / major + 3/4).
template <typename Pixel>
void forEachRulePixel(const Line& line, Pixel pixel) {
    long x1 = std::lrint(line.x1), y1 = std::lrint(line.y1);
    long x2 = std::lrint(line.x2), y2 = std::lrint(line.y2);
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long dx = x2 - x1, dy = std::labs(y2 - y1), yStep = y2 >= y1 ? 1 : -1;
    const bool majorIsX = dx > dy;
    const long major = majorIsX ? dx : dy, minor = majorIsX ? dy : dx;
    for (long k = 0; k <= major; ++k) {
        const long m = major == 0 ? 0 : (4 * k * minor + 3 * major) / (4 * major);
        if (majorIsX)
            pixel(x1 + k, y1 + yStep * m);
        else
            pixel(x1 + m, y1 + yStep * k);
    }
}

void drawAll(const std::vector<Line>& lines, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        drawLine(lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2, lines[i].colour);
}

void recordRing(std::vector<Line>& lines, int colour) {
    const auto& s = state;
    const int n = static_cast<int>(s.ringPoints);
    for (int i = 1; i < n; ++i)
        lines.push_back({s.ringX[i], s.ringY[i], s.ringX[i + 1], s.ringY[i + 1], colour});
    lines.push_back({s.ringX[n], s.ringY[n], s.ringX[1], s.ringY[1], colour});
}

// The lines of default images, in drawing order. The real makeStartRing and chaseStep move the
// ring; each ring is recorded as drawRing draws it with the default flags (start ring in 8, the
// steps' rings in the colour cycle, the final ring in 12).
std::vector<Line> recordDefaultImages(std::vector<std::size_t>& imageStarts) {
    freshProgram();
    openScreen();
    startDefaults();
    std::vector<Line> lines;
    for (int image = 0; image < chaseImages; ++image) {
        imageStarts.push_back(lines.size());
        seedRandom(firstSeed + image);
        state.retracePhase = 0;
        makeStartRing();
        int colour = 8;
        recordRing(lines, colour);
        for (float steps = 1; steps + state.ringPoints < state.tracePoints;
             steps += state.ringPoints) {
            chaseStep();
            colour = colour % 14 + 1;
            recordRing(lines, colour);
            state.prevRingX = state.ringX;
            state.prevRingY = state.ringY;
        }
        recordRing(lines, 12);
    }
    return lines;
}

// The recording is only worth timing if it is what runChase draws: the same images made by
// runChase itself must show exactly the recorded lines.
void checkAgainstRunChase(const LineSet& set) {
    freshProgram();
    openScreen();
    startDefaults();
    for (int image = 0; image < chaseImages; ++image) {
        seedRandom(firstSeed + image);
        const std::uint64_t framesBefore = virtual_machine::frameChanges();
        runChase();
        // One changed frame for the clearing, and one for each ring of lines.
        const std::uint64_t linesDrawn = (virtual_machine::frameChanges() - framesBefore - 1) *
                                         static_cast<std::uint64_t>(state.ringPoints);
        const std::string shown = screenSnapshot();
        clearScreen();
        const std::size_t end =
            image + 1 < chaseImages ? set.imageStarts[image + 1] : set.lines.size();
        drawAll(set.lines, set.imageStarts[image], end);
        if (linesDrawn != end - set.imageStarts[image] || screenSnapshot() != shown)
            failCheck("the recorded lines of image " + std::to_string(image) +
                      " differ from what runChase draws");
    }
}

// Checks drawLine against the rule image by image (for random lines, in groups of 16), and
// collects the pixels every line sets. A line clipped at the screen edge is not covered by the
// direct rule; its pixels are read back from the screen.
void checkRuleAndCollectPixels(LineSet& set) {
    freshProgram();
    openScreen();
    std::vector<std::uint8_t> expected(width * height, 0);
    std::vector<std::size_t> groups = set.imageStarts;
    if (groups.size() == 1)
        for (std::size_t i = 16; i < set.lines.size(); i += 16)
            groups.push_back(i);
    groups.push_back(set.lines.size());
    std::size_t clipped = 0;
    for (std::size_t g = 0; g + 1 < groups.size(); ++g) {
        clearScreen();
        std::fill(expected.begin(), expected.end(), 0);
        bool ruleApplies = true;
        for (std::size_t i = groups[g]; i < groups[g + 1]; ++i) {
            const Line& line = set.lines[i];
            set.firstPixel.push_back(set.pixelOffsets.size());
            if (endsOnScreen(line)) {
                forEachRulePixel(line, [&](long x, long y) {
                    expected[std::size_t(y * width + x)] = std::uint8_t(line.colour);
                    set.pixelOffsets.push_back(std::uint32_t(y * width + x));
                });
            } else {
                ruleApplies = false;
                ++clipped;
                const std::string before = screenSnapshot();
                clearScreen();
                drawLine(line.x1, line.y1, line.x2, line.y2, 15);
                const std::string alone = screenSnapshot();
                for (std::size_t p = 0; p < alone.size(); ++p)
                    if (alone[p] == 15) set.pixelOffsets.push_back(std::uint32_t(p));
                std::copy(before.begin(), before.end(), machine::framebuffer());
            }
            drawLine(line.x1, line.y1, line.x2, line.y2, line.colour);
        }
        if (ruleApplies && screenSnapshot() != std::string(expected.begin(), expected.end()))
            failCheck("drawLine breaks the pixel rule in lines " + std::to_string(groups[g]) +
                      " to " + std::to_string(groups[g + 1] - 1));
    }
    set.firstPixel.push_back(set.pixelOffsets.size());
    if (clipped > set.lines.size() / 100) failCheck("too many clipped lines to check the rule");
}

LineSet chaseLineSet() {
    LineSet set;
    set.lines = recordDefaultImages(set.imageStarts);
    checkAgainstRunChase(set);
    checkRuleAndCollectPixels(set);
    return set;
}

// Random lines across the screen, at least half its width long along the major axis.
LineSet longLineSet() {
    LineSet set;
    std::mt19937 random(20240501);
    std::uniform_real_distribution<float> x(0, width - 0.5f), y(0, height - 0.5f);
    std::uniform_int_distribution<int> colour(1, 15);
    while (set.lines.size() < longLines) {
        const Line line{x(random), y(random), x(random), y(random), colour(random)};
        if (std::max(std::fabs(line.x2 - line.x1), std::fabs(line.y2 - line.y1)) >= width / 2)
            set.lines.push_back(line);
    }
    set.imageStarts.push_back(0);
    checkRuleAndCollectPixels(set);
    return set;
}

const LineSet& chaseLines() {
    static const LineSet set = chaseLineSet();
    return set;
}
const LineSet& randomLongLines() {
    static const LineSet set = longLineSet();
    return set;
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

void storePixels(const LineSet& set, std::uint8_t* pixels) {
    for (std::size_t i = 0; i < set.lines.size(); ++i) {
        const auto colour = std::uint8_t(set.lines[i].colour);
        for (std::size_t p = set.firstPixel[i]; p < set.firstPixel[i + 1]; ++p)
            pixels[set.pixelOffsets[p]] = colour;
    }
}

template <typename Work>
double secondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// SDL must have drawn about as many pixels as drawLine, or its side of the race is not real.
void checkSdlDrew(const LineSet& set) {
    SdlTarget& sdl = sdlTarget();
    SDL_FillRect(sdl.surface, nullptr, 0);
    std::vector<Line> oneColour = set.lines;
    for (Line& line : oneColour)
        line.colour = 15;
    freshProgram();
    openScreen();
    drawAll(oneColour, 0, oneColour.size());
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

void compareSides(benchmark::State& st, const LineSet& set) {
    checkSdlDrew(set);
    SdlTarget& sdl = sdlTarget();
    freshProgram();
    openScreen();
    std::uint8_t* pixels = machine::framebuffer();
    double ours = 0, theirs = 0, stores = 0;
    for (auto _ : st) {
        ours += secondsOf([&] { drawAll(set.lines, 0, set.lines.size()); });
        theirs += secondsOf([&] { drawWithSdl(sdl.renderer, set.lines); });
        stores += secondsOf([&] { storePixels(set, pixels); });
        benchmark::ClobberMemory();
    }
    const double runs = double(st.iterations());
    const double lines = double(set.lines.size());
    const double pixelCount = double(set.pixelOffsets.size());
    st.counters["lines"] = lines;
    st.counters["pixels"] = pixelCount;
    st.counters["velmora_ns_per_line"] = ours / runs / lines * 1e9;
    st.counters["sdl_ns_per_line"] = theirs / runs / lines * 1e9;
    st.counters["velmora_ns_per_pixel"] = ours / runs / pixelCount * 1e9;
    st.counters["stores_ns_per_pixel"] = stores / runs / pixelCount * 1e9;
    st.counters["sdl_over_velmora"] = theirs / ours;     // goal: at least 2
    st.counters["velmora_over_stores"] = ours / stores;  // goal: at most 2
}

void BM_DrawLine_ChaseImages(benchmark::State& st) {
    compareSides(st, chaseLines());
}
void BM_DrawLine_RandomLongLines(benchmark::State& st) {
    compareSides(st, randomLongLines());
}
BENCHMARK(BM_DrawLine_ChaseImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLine_RandomLongLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The checks of both line sets run before any timing, so that a smoke run catches a fault.
    chaseLines();
    randomLongLines();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
