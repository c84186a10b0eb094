// Presenting a frame: the window's conversion of the changed rows of palette indices to
// ARGB8888, into the surface that the window scales from; and the whole pipeline
// of a default image (runChase, then the upload) beside SDL's own texture renderer drawing the
// same rings with one SDL_RenderDrawLines call per ring.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "platform/machine.h"
#include "platform/palette.h"
#include "platform/sdl/frame_conversion.h"
#include "program_runner.h"
#include "services/clock_random.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;
constexpr double firstSeed = 43200;

struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* frame = nullptr;  // what the window scales from
    SDL_Texture* drawn = nullptr;  // a render target, for SDL's own drawing
};

[[noreturn]] void failCheck(const std::string& what) {
    std::fprintf(stderr, "present_bench: %s (%s)\n", what.c_str(), SDL_GetError());
    std::exit(1);
}

Target& target() {
    static Target t = [] {
        Target made;
        made.surface =
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (made.surface == nullptr) failCheck("no surface");
        made.renderer = SDL_CreateSoftwareRenderer(made.surface);
        if (made.renderer == nullptr) failCheck("no renderer");
        made.frame = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        made.drawn = SDL_CreateTexture(made.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, width, height);
        if (made.frame == nullptr || made.drawn == nullptr)
            failCheck("no frame surface or texture");
        return made;
    }();
    return t;
}

FrameUpload colours() {
    FrameUpload upload;
    setUploadColours(upload);
    return upload;
}

// A default chase image in the virtual machine's framebuffer.
std::uint8_t* chaseFrame() {
    freshProgram();
    openScreen();
    startDefaults();
    seedRandom(firstSeed);
    runChase();
    return machine::framebuffer();
}

// Converts the marked rows into the frame surface, as the window does.
bool uploadRows(const FrameUpload& colours, const std::uint8_t* frame, ChangedRows& rows) {
    int first = 0, last = 0;
    return uploadFrame(colours, frame, rows, target().frame, first, last);
}

bool surfaceShows(const std::uint8_t* indices, const FrameUpload& upload) {
    const SDL_Surface* frame = target().frame;
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(frame->pixels) + y * frame->pitch;
        for (int x = 0; x < width; ++x) {
            Uint32 pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            if (pixel != upload.colours[indices[y * width + x]]) return false;
        }
    }
    return true;
}

// Every conversion this processor has gives what the colour table says, in every colour.
void checkConversions() {
    std::vector<std::uint64_t> words(std::size_t(width) * 4 / 8);
    auto* indices = reinterpret_cast<std::uint8_t*>(words.data());
    for (int i = 0; i < width * 4; ++i)
        indices[i] = std::uint8_t((i * 7 + i / 13) % 16);
    const FrameUpload upload = colours();
    using Convert = void (*)(const Uint32*, const std::uint8_t*, int, std::uint8_t*, int);
    std::vector<std::pair<const char*, Convert>> paths{
        {"scalar", frame_conversion::convertRowsScalar}};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("ssse3"))
        paths.push_back({"ssse3", frame_conversion::convertRowsSsse3});
    if (__builtin_cpu_supports("avx2"))
        paths.push_back({"avx2", frame_conversion::convertRowsAvx2});
    if (__builtin_cpu_supports("avx512f"))
        paths.push_back({"avx512", frame_conversion::convertRowsAvx512});
#endif
    constexpr int pitch = width * 4 + 12;  // a pitch wider than the row, as a texture may have
    for (const auto& [name, convert] : paths) {
        std::vector<std::uint8_t> out(std::size_t(pitch) * 4);
        convert(upload.colours, indices, 4, out.data(), pitch);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < width; ++x) {
                Uint32 pixel;
                std::memcpy(&pixel, &out[std::size_t(y * pitch + 4 * x)], 4);
                if (pixel != upload.colours[indices[y * width + x]])
                    failCheck(std::string("the ") + name + " conversion is wrong at " +
                              std::to_string(x) + "," + std::to_string(y));
            }
    }
}

// The upload must carry the marked rows exactly, in every colour, and leave the others alone:
// pixels changed behind its back, in rows not marked, stay unseen.
void checkUpload() {
    std::uint8_t* frame = chaseFrame();
    const FrameUpload upload = colours();
    ChangedRows rows;
    if (!uploadRows(upload, frame, rows)) failCheck("a new frame was not uploaded");
    if (!surfaceShows(frame, upload)) failCheck("the surface does not show the frame");
    if (uploadRows(upload, frame, rows)) failCheck("a frame without marked rows was uploaded");

    const std::string before(frame, frame + width * height);
    for (int i = 0; i < width * height; ++i)
        frame[i] = std::uint8_t((i * 7 + i / width) % 16);
    std::string expected = before;
    for (const auto& [first, last] : {std::pair{100, 131}, std::pair{479, 479}, std::pair{0, 0}}) {
        rows.mark(first, last);
        std::memcpy(&expected[std::size_t(first) * width], frame + first * width,
                    std::size_t(last - first + 1) * width);
        if (!uploadRows(upload, frame, rows))
            failCheck("rows " + std::to_string(first) + "-" + std::to_string(last) +
                      " were not uploaded");
        if (!surfaceShows(reinterpret_cast<const std::uint8_t*>(expected.data()), upload))
            failCheck("the surface does not show rows " + std::to_string(first) + "-" +
                      std::to_string(last) + " alone");
    }
    // Marks across words of the row map, taken as one span.
    rows.mark(60, 70);
    rows.mark(200, 200);
    int first = 0, last = 0;
    if (!rows.take(first, last) || first != 60 || last != 200 || rows.take(first, last))
        failCheck("marked rows 60-70 and 200 were taken as " + std::to_string(first) + "-" +
                  std::to_string(last));
}

void BM_Present_ChangedFrame(benchmark::State& st) {
    std::uint8_t* frame = chaseFrame();
    const FrameUpload upload = colours();
    ChangedRows rows;
    for (auto _ : st) {
        rows.mark(0, height - 1);
        uploadRows(upload, frame, rows);
    }
}

// A blinking prompt: two text rows of 16 pixel rows.
void BM_Present_TwoTextRows(benchmark::State& st) {
    std::uint8_t* frame = chaseFrame();
    const FrameUpload upload = colours();
    ChangedRows rows;
    for (auto _ : st) {
        rows.mark(448, 479);
        uploadRows(upload, frame, rows);
    }
}

void BM_Present_UnchangedFrame(benchmark::State& st) {
    std::uint8_t* frame = chaseFrame();
    const FrameUpload upload = colours();
    ChangedRows rows;
    uploadRows(upload, frame, rows);
    std::uint64_t conversions = 0;
    for (auto _ : st)
        conversions += uploadRows(upload, frame, rows);
    st.counters["conversions_per_call"] = double(conversions) / double(st.iterations());
}

// The anchor for the clearing: memset of the same 307,200 bytes.
void BM_Clear_Memset(benchmark::State& st) {
    static std::uint8_t bytes[width * height];
    for (auto _ : st) {
        std::memset(bytes, 0, sizeof bytes);
        benchmark::ClobberMemory();
    }
}

void BM_Clear_ClearScreen(benchmark::State& st) {
    chaseFrame();
    for (auto _ : st) {
        clearScreen();
        benchmark::ClobberMemory();
    }
}

// A default image made ready for the window: runChase, then converting and uploading it.
void BM_Pipeline_Velmora(benchmark::State& st) {
    chaseFrame();
    const FrameUpload upload = colours();
    ChangedRows& rows = virtual_machine::changedRows();
    double seed = firstSeed;
    int first = 0, last = 0;
    for (auto _ : st) {
        seedRandom(seed);
        seed += 1;
        runChase();
        uploadRows(upload, machine::framebuffer(), rows);
    }
    // The screen service marked every row it wrote, as it does on the SDL machine.
    if (rows.take(first, last)) failCheck("rows were marked after the last upload");
}

void drawRingWithSdl(SDL_Renderer* renderer, std::vector<SDL_FPoint>& points, int colour) {
    const int n = static_cast<int>(state.ringPoints);
    points.clear();
    for (int i = 1; i <= n; ++i)
        points.push_back({state.ringX[i], state.ringY[i]});
    points.push_back({state.ringX[1], state.ringY[1]});
    const machine::Rgb& c = machine::palette[colour];
    SDL_SetRenderDrawColor(renderer, c.red, c.green, c.blue, 255);
    SDL_RenderDrawLinesF(renderer, points.data(), int(points.size()));
}

// The anchor: the same ring arithmetic (makeStartRing, chaseStep) and the rings as runChase
// draws them with the default flags, through SDL's renderer into a target texture, one
// SDL_RenderDrawLines call per ring.
void BM_Pipeline_SdlTextureRenderer(benchmark::State& st) {
    chaseFrame();
    Target& t = target();
    SDL_SetRenderTarget(t.renderer, t.drawn);
    std::vector<SDL_FPoint> points;
    double seed = firstSeed;
    for (auto _ : st) {
        seedRandom(seed);
        seed += 1;
        SDL_SetRenderDrawColor(t.renderer, 0, 0, 0, 255);
        SDL_RenderClear(t.renderer);
        state.retracePhase = 0;
        makeStartRing();
        int colour = 8;
        drawRingWithSdl(t.renderer, points, colour);
        for (float steps = 1; steps + state.ringPoints < state.tracePoints;
             steps += state.ringPoints) {
            chaseStep();
            colour = colour % 14 + 1;
            drawRingWithSdl(t.renderer, points, colour);
            state.prevRingX = state.ringX;
            state.prevRingY = state.ringY;
        }
        drawRingWithSdl(t.renderer, points, 12);
        SDL_RenderFlush(t.renderer);
    }
    SDL_SetRenderTarget(t.renderer, nullptr);
}

BENCHMARK(BM_Present_ChangedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_TwoTextRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_UnchangedFrame)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Clear_Memset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clear_ClearScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pipeline_Velmora)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pipeline_SdlTextureRenderer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    checkConversions();
    checkUpload();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
