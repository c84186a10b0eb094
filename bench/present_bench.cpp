// Presenting a frame, each figure timed beside its anchor in one loop (bench/paired.h): the
// whole pipeline of a default image (runChase, then the conversion into the surface the window
// shows) beside SDL's own texture renderer drawing the same rings with one SDL_RenderDrawLines
// call per ring; each part of the pipeline beside its floor; the conversion into a window's
// surface, straight or through a frame surface scaled from; and the conversion of a blinking
// prompt's rows and of an unchanged frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/extended/oracle.h"
#include "paired.h"
#include "platform/palette.h"
#include "platform/sdl/frame_conversion.h"
#include "recorded_lines.h"

using recorded::failCheck;
using recorded::firstSeed;

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;

struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* frame = nullptr;  // the converted frame
    SDL_Texture* drawn = nullptr;  // a render target, for SDL's own drawing
};

[[noreturn]] void failSdl(const std::string& what) {
    failCheck(what + " (" + SDL_GetError() + ")");
}

SDL_Surface* argbSurface() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) failSdl("no surface");
    return s;
}

Target& target() {
    static Target t = [] {
        Target made;
        made.surface = argbSurface();
        made.renderer = SDL_CreateSoftwareRenderer(made.surface);
        if (made.renderer == nullptr) failSdl("no renderer");
        made.frame = argbSurface();
        made.drawn = SDL_CreateTexture(made.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, width, height);
        if (made.drawn == nullptr) failSdl("no texture");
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
    recorded::freshChase();
    services::seedRandom(firstSeed);
    chase::runChase();
    return machine::framebuffer();
}

ConversionTarget into(SDL_Surface* surface) {
    return {static_cast<std::uint8_t*>(surface->pixels), surface->pitch};
}

// Converts the marked rows into the frame surface, as the window does.
bool uploadRows(const FrameUpload& colours, const std::uint8_t* frame, ChangedRows& rows) {
    int first = 0, last = 0;
    return uploadFrame(colours, frame, rows, into(target().frame), first, last);
}

bool surfaceShows(const SDL_Surface* surface, const std::uint8_t* indices,
                  const FrameUpload& upload) {
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < width; ++x) {
            Uint32 pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            if ((pixel & 0xFFFFFF) != (upload.colours[indices[y * width + x]] & 0xFFFFFF))
                return false;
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
    SDL_Surface* surface = target().frame;
    if (!uploadRows(upload, frame, rows)) failCheck("a new frame was not uploaded");
    if (!surfaceShows(surface, frame, upload)) failCheck("the surface does not show the frame");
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
        if (!surfaceShows(surface, reinterpret_cast<const std::uint8_t*>(expected.data()), upload))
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

void drawRingWithSdl(SDL_Renderer* renderer, std::vector<SDL_FPoint>& points, int colour) {
    const auto& s = chase::state;
    const int n = static_cast<int>(s.ringPoints);
    points.clear();
    for (int i = 1; i <= n; ++i)
        points.push_back({s.ringX[i], s.ringY[i]});
    points.push_back({s.ringX[1], s.ringY[1]});
    const machine::Rgb& c = machine::palette[colour];
    SDL_SetRenderDrawColor(renderer, c.red, c.green, c.blue, 255);
    SDL_RenderDrawLinesF(renderer, points.data(), int(points.size()));
}

// Default images made ready for the window (runChase, then the conversion of the rows it
// marked) beside the anchor: the same ring arithmetic (chaseImage) and the rings as runChase
// draws them with the default flags, through SDL's renderer into a target texture, one
// SDL_RenderDrawLines call per ring. Both draw the same images in the same order. Each side
// here and each part below runs four times a timed run: long enough to be timed well, and on
// what it leaves in the caches itself, as image after image.
constexpr int timesARun = 4;

void BM_Pipeline(benchmark::State& st) {
    chaseFrame();
    const FrameUpload upload = colours();
    ChangedRows& rows = virtual_machine::changedRows();
    Target& t = target();
    SDL_SetRenderTarget(t.renderer, t.drawn);
    std::vector<SDL_FPoint> points;
    double ourSeed = firstSeed, theirSeed = firstSeed;
    const auto velmora = [&] {
        services::seedRandom(ourSeed);
        ourSeed += 1;
        chase::runChase();
        uploadRows(upload, machine::framebuffer(), rows);
    };
    const auto sdl = [&] {
        services::seedRandom(theirSeed);
        theirSeed += 1;
        SDL_SetRenderDrawColor(t.renderer, 0, 0, 0, 255);
        SDL_RenderClear(t.renderer);
        recorded::chaseImage([&](int colour) { drawRingWithSdl(t.renderer, points, colour); });
        SDL_RenderFlush(t.renderer);
    };
    const paired::Result r =
        paired::run(st, {{"velmora", velmora, timesARun}, {"sdl", sdl, timesARun}});
    SDL_SetRenderTarget(t.renderer, nullptr);
    // The screen service marked every row it wrote, as it does on the SDL machine.
    int first = 0, last = 0;
    if (rows.take(first, last)) failCheck("rows were marked after the last upload");
    paired::reportClock(st, r);
    paired::reportTime(st, r, "velmora");
    paired::reportTime(st, r, "sdl");
    st.counters["velmora_kcycles"] = r.cycles("velmora") / 1000;
    paired::reportRatio(st, r, "sdl", "velmora", "sdl_over_velmora");
}

// Each part of a default image's pipeline beside its floor, the parts in the order the
// pipeline runs them: the clearing beside memset of its 307,200 bytes; the ring arithmetic
// (makeStartRing, the step counter, chaseStep) beside the x87 expression alone over the same
// mixes; the lines, in a line group a ring, beside plain stores of their pixels; the conversion
// of the whole frame beside memset of its 1.2 MB. The row marks alone (a ring's span marked
// through the machine, the frame's taken once) are part of the lines.
void BM_Pipeline_Parts(benchmark::State& st) {
    recorded::LineSet image = recorded::chaseImages(1);
    recorded::freshChase();
    // The own and next point of every mix of the image: a step's are read from the ring before
    // it, which drawing a ring leaves as it is (the last ring is not a step's).
    std::vector<std::pair<float, float>> mixes;
    const float alpha = chase::state.alpha;
    services::seedRandom(firstSeed);
    bool first = true;
    recorded::chaseImage([&](int) {
        const auto& s = chase::state;
        const std::size_t n = s.ringX.size() - 1;
        if (!first)
            for (std::size_t i = 1; i <= n; ++i) {
                mixes.emplace_back(s.prevRingX[i], s.prevRingX[i % n + 1]);
                mixes.emplace_back(s.prevRingY[i], s.prevRingY[i % n + 1]);
            }
        first = false;
    });
    mixes.resize(mixes.size() - 2 * (chase::state.ringX.size() - 1));
    std::vector<float> mixed(mixes.size());
    std::vector<std::pair<int, int>> ringRows;
    for (std::size_t ring = 0; ring < image.ringStarts.size(); ++ring) {
        const std::size_t end =
            ring + 1 < image.ringStarts.size() ? image.ringStarts[ring + 1] : image.lines.size();
        int first = height, last = -1;
        for (std::size_t i = image.ringStarts[ring]; i < end; ++i)
            for (std::size_t p = image.firstPixel[i]; p < image.firstPixel[i + 1]; ++p) {
                first = std::min(first, int(image.pixelOffsets[p] / width));
                last = std::max(last, int(image.pixelOffsets[p] / width));
            }
        ringRows.emplace_back(first, last);
    }
    std::uint8_t* pixels = machine::framebuffer();
    const FrameUpload upload = colours();
    SDL_Surface* frame = target().frame;
    static std::uint8_t bytes[width * height];
    const paired::Result r = paired::run(
        st,
        paired::eachTimes(
            {{"clear", [] { console::clearScreen(); }},
             {"clear_floor",
              [] {
                  std::memset(bytes, 0, sizeof bytes);
                  benchmark::ClobberMemory();
              }},
             {"chase",
              [] {
                  services::seedRandom(firstSeed);
                  recorded::chaseImage([](int) {});
              }},
             {"chase_floor",
              [&] {
                  for (std::size_t i = 0; i < mixes.size(); ++i)
                      mixed[i] = oracle::chaseMix(alpha, mixes[i].first, mixes[i].second);
                  benchmark::DoNotOptimize(mixed.data());
                  benchmark::ClobberMemory();
              }},
             {"lines", [&] { recorded::drawRingsAsRunChase(image, 0, image.lines.size()); }},
             {"lines_floor", [&] { recorded::storePixels(image, 0, image.lines.size(), pixels); }},
             {"marks",
              [&] {
                  for (const auto& [first, last] : ringRows)
                      machine::rowsChanged(first, last);
                  int first = 0, last = 0;
                  virtual_machine::changedRows().take(first, last);
              }},
             {"conversion",
              [&] {
                  frame_conversion::convertRows(upload.colours, pixels, height,
                                                static_cast<std::uint8_t*>(frame->pixels),
                                                frame->pitch);
              }},
             {"conversion_floor",
              [&] {
                  std::memset(frame->pixels, 0, std::size_t(frame->pitch) * height);
                  benchmark::ClobberMemory();
              }}},
            timesARun));
    paired::reportClock(st, r);
    double parts = 0, floors = 0;
    for (const std::string part : {"clear", "chase", "lines", "conversion"}) {
        paired::reportTime(st, r, part);
        paired::reportTime(st, r, part + "_floor");
        parts += r.seconds(part);
        floors += r.seconds(part + "_floor");
    }
    st.counters["parts_us"] = parts * 1e6;
    st.counters["floors_us"] = floors * 1e6;
    st.counters["mixes"] = double(mixes.size());
    st.counters["chase_cycles_per_mix"] = r.cycles("chase") / double(mixes.size());
    st.counters["chase_floor_cycles_per_mix"] = r.cycles("chase_floor") / double(mixes.size());
    st.counters["rings"] = double(ringRows.size());
    st.counters["marks_cycles_per_ring"] = r.cycles("marks") / double(ringRows.size());
}

// The conversion as far as the window's surface, a whole changed frame at scale 1: into a
// frame surface and from there into the window's surface with SDL_BlitScaled, as the window
// has done, against straight into the window's surface.
void BM_Present_IntoWindow(benchmark::State& st) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return st.SkipWithError(SDL_GetError());
    SDL_Window* window = SDL_CreateWindow("present_bench", 0, 0, width, height, 0);
    SDL_Surface* shown = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (shown == nullptr) return st.SkipWithError(SDL_GetError());
    std::uint8_t* frame = chaseFrame();
    const FrameUpload upload = colours();
    SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, shown->format->format);
    if (copy == nullptr) failSdl("no frame surface in the window's format");
    SDL_SetSurfaceBlendMode(copy, SDL_BLENDMODE_NONE);
    ChangedRows rows;
    SDL_Rect all{0, 0, width, height};
    int first = 0, last = 0;
    const WindowTarget target = windowTarget(copy, shown, all);
    if (!target.straight) failCheck("a window at scale 1 is not converted into straight");
    const paired::Result r =
        paired::run(st, {{"through_frame",
                          [&] {
                              rows.mark(0, height - 1);
                              uploadFrame(upload, frame, rows, into(copy), first, last);
                              SDL_Rect place = all;
                              SDL_BlitScaled(copy, &all, shown, &place);
                          }},
                         {"straight", [&] {
                              rows.mark(0, height - 1);
                              uploadFrame(upload, frame, rows, target.into, first, last);
                          }}});
    if (!surfaceShows(shown, frame, upload)) failCheck("the window's surface shows another frame");
    paired::reportClock(st, r);
    paired::reportTime(st, r, "through_frame");
    paired::reportTime(st, r, "straight");
    paired::reportRatio(st, r, "through_frame", "straight", "through_frame_over_straight");
    SDL_FreeSurface(copy);
    SDL_DestroyWindow(window);
}

// A blinking prompt (two text rows of 16 pixel rows), and an unchanged frame, which converts
// nothing.
void BM_Present_SmallChanges(benchmark::State& st) {
    std::uint8_t* frame = chaseFrame();
    const FrameUpload upload = colours();
    ChangedRows rows;
    uploadRows(upload, frame, rows);
    std::uint64_t unchangedConversions = 0;
    const paired::Result r = paired::run(
        st, {{"two_text_rows",
              [&] {
                  rows.mark(448, 479);
                  uploadRows(upload, frame, rows);
              }},
             {"unchanged", [&] { unchangedConversions += uploadRows(upload, frame, rows); }}});
    paired::reportClock(st, r);
    paired::reportTime(st, r, "two_text_rows");
    st.counters["unchanged_ns"] = r.seconds("unchanged") * 1e9;
    st.counters["unchanged_conversions"] = double(unchangedConversions);
}

// Whether a conversion that writes fewer bytes would pay on default images converted one after
// another, as the window converts them: the conversion of the whole frame beside memset of only
// the columns of each row that are not black in this image or in the one before, in blocks of
// 16 pixels (the least such a conversion could store, the columns known beforehand), and beside
// finding one image's columns with the pixel loads the conversion reads with.
void BM_Present_NonBlackColumns(benchmark::State& st) {
    const FrameUpload upload = colours();
    SDL_Surface* frame = target().frame;
    auto* out = static_cast<std::uint8_t*>(frame->pixels);
    std::vector<std::uint8_t> images[2];
    // The columns of both images, from the first to the end.
    std::vector<std::pair<int, int>> columns(height, {width, 0});
    for (int i = 0; i < 2; ++i) {
        recorded::freshChase();
        services::seedRandom(firstSeed + i);
        chase::runChase();
        images[i].assign(machine::framebuffer(), machine::framebuffer() + width * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                auto& [first, end] = columns[std::size_t(y)];
                if (images[i][std::size_t(y * width + x)] == 0) continue;
                first = std::min(first, x / 16 * 16);
                end = std::max(end, x / 16 * 16 + 16);
            }
    }
    double share = 0;
    for (const auto& [first, end] : columns)
        share += std::max(0, end - first) / double(width * height);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> found(height);
    int converted = 0, searched = 0;
    ChangedRows rows;
    const paired::Result r = paired::run(
        st,
        paired::eachTimes(
            {{"whole",
              [&] { uploadWholeFrame(upload, images[++converted % 2].data(), rows, into(frame)); }},
             {"columns_floor",
              [&] {
                  for (int y = 0; y < height; ++y) {
                      const auto [first, end] = columns[std::size_t(y)];
                      if (first < end)
                          std::memset(out + y * frame->pitch + 4 * first, 0,
                                      std::size_t(end - first) * 4);
                  }
                  benchmark::ClobberMemory();
              }},
             {"finding",
              [&] {
                  const std::uint8_t* image = images[++searched % 2].data();
                  // Which of each row's 80 words are not black, without a branch a word: the
                  // columns are then a count of zeros at each end.
                  for (int y = 0; y < height; ++y) {
                      const std::uint8_t* row = image + y * width;
                      std::uint64_t left = 0, right = 0;
                      for (int word = 0; word < 40; ++word) {
                          left |= std::uint64_t(machine::loadPixels8(row + 8 * word) != 0) << word;
                          right |= std::uint64_t(machine::loadPixels8(row + 320 + 8 * word) != 0)
                                   << word;
                      }
                      found[std::size_t(y)] = {left, right};
                  }
                  benchmark::DoNotOptimize(found.data());
              }}},
            timesARun));
    paired::reportClock(st, r);
    for (const char* side : {"whole", "columns_floor", "finding"})
        paired::reportTime(st, r, side);
    paired::reportRatio(st, r, "finding", "whole", "finding_over_whole");
    st.counters["written_share"] = share;
}

BENCHMARK(BM_Pipeline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pipeline_Parts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_IntoWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_SmallChanges)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_NonBlackColumns)->Unit(benchmark::kMicrosecond);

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
