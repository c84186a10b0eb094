// Presenting a frame: the window's own conversion of the 640 x 480 palette indices to ARGB8888
// and the upload into a streaming texture of SDL's software renderer.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "chase/chase.h"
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

struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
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
        made.texture = SDL_CreateTexture(made.renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
        if (made.texture == nullptr) failCheck("no texture");
        return made;
    }();
    return t;
}

// A default chase image in the virtual machine's framebuffer.
std::uint8_t* chaseFrame() {
    freshProgram();
    openScreen();
    startDefaults();
    seedRandom(43200);
    runChase();
    return machine::framebuffer();
}

// What the texture holds, read back by drawing it into the target surface.
bool textureShows(const std::uint8_t* indices, const FrameUpload& upload) {
    Target& t = target();
    SDL_RenderCopy(t.renderer, t.texture, nullptr, nullptr);
    SDL_RenderFlush(t.renderer);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const std::uint8_t*>(t.surface->pixels) + y * t.surface->pitch);
        for (int x = 0; x < width; ++x)
            if (row[x] != upload.colours[indices[y * width + x]]) return false;
    }
    return true;
}

// The upload must carry the frame, and a frame of the same generation must not be read at all:
// pixels changed behind its back stay unseen.
void checkUpload() {
    std::uint8_t* frame = chaseFrame();
    FrameUpload upload;
    setUploadColours(upload);
    if (!uploadFrame(upload, frame, 1, target().texture)) failCheck("a new frame was not uploaded");
    if (!textureShows(frame, upload)) failCheck("the texture does not show the frame");
    const std::string shown(frame, frame + width * height);
    for (int i = 0; i < width * height; i += 7)
        frame[i] = std::uint8_t(frame[i] ^ 5);
    if (uploadFrame(upload, frame, 1, target().texture))
        failCheck("an unchanged frame was uploaded");
    if (!textureShows(reinterpret_cast<const std::uint8_t*>(shown.data()), upload))
        failCheck("an unchanged frame reached the texture");
}

void BM_Present_ChangedFrame(benchmark::State& st) {
    std::uint8_t* frame = chaseFrame();
    FrameUpload upload;
    setUploadColours(upload);
    std::uint64_t generation = 0, conversions = 0;
    for (auto _ : st)
        conversions += uploadFrame(upload, frame, ++generation, target().texture);
    st.counters["conversions_per_call"] = double(conversions) / double(st.iterations());
}

void BM_Present_UnchangedFrame(benchmark::State& st) {
    std::uint8_t* frame = chaseFrame();
    FrameUpload upload;
    setUploadColours(upload);
    uploadFrame(upload, frame, 1, target().texture);
    std::uint64_t conversions = 0;
    for (auto _ : st)
        conversions += uploadFrame(upload, frame, 1, target().texture);
    st.counters["conversions_per_call"] = double(conversions) / double(st.iterations());
}

BENCHMARK(BM_Present_ChangedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_UnchangedFrame)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    checkUpload();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
