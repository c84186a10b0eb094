#include "platform/sdl/sdl_presenting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/machine.h"
#include "platform/sdl/frame_conversion.h"
#include "platform/sdl/sdl_ending.h"
#include "platform/sdl/sdl_pacing.h"
#include "platform/sdl/sdl_record.h"
#include "platform/sdl/sdl_x11.h"

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;

constexpr auto refreshPeriod = std::chrono::microseconds(16'667);
// Larger changes go through SDL's shared memory, which is cheaper for the display to take.
constexpr int largestSentBytes = 128 * 1024;
// A logic that draws on without waiting has its frame shown by the main thread after this.
constexpr auto drawingHandOff = std::chrono::milliseconds(2);

// Where the picture goes in a window of this size: in a window at the largest whole scale that
// fits; in full screen as large as the screen holds it at 4:3, each of its pixels a block of
// the screen's whose widths (and heights) differ by one at most.
SDL_Rect pictureIn(int windowWidth, int windowHeight, bool fullScreen) {
    int w = 0, h = 0;
    if (!fullScreen) {
        const int scale = std::max(1, std::min(windowWidth / width, windowHeight / height));
        w = width * scale;
        h = height * scale;
    } else if (windowWidth * height <= windowHeight * width) {
        w = windowWidth;
        h = windowWidth * height / width;
    } else {
        w = windowHeight * width / height;
        h = windowHeight;
    }
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

// The window's rows that show the frame's rows first to last: those whose nearest frame row,
// y * height / picture height rounded down, is among them.
SDL_Rect placeOfRows(const SDL_Rect& picture, int first, int last) {
    const int top = (first * picture.h + height - 1) / height;
    const int end = ((last + 1) * picture.h + height - 1) / height;
    return {picture.x, picture.y + top, picture.w, end - top};
}

// Scales the frame surface's rows first to last into their place in the window's surface, each
// pixel of the picture showing the frame's pixel nearest to it: a row of the frame is scaled
// once and copied to the rest of its block. Under the presenting lock.
void scaleRows(SDL_Surface* window, const SDL_Rect& picture, int first, int last) {
    auto& p = sdl.presenting;
    const SDL_Rect place = placeOfRows(picture, first, last);
    if (window->format->format != p.frame->format->format) {
        // A window in another format (not 32 bits a pixel): SDL converts as it scales.
        SDL_Rect rows{0, first, width, last - first + 1};
        SDL_Rect to = place;
        SDL_BlitScaled(p.frame, &rows, window, &to);
        return;
    }
    if (int(p.frameColumns.size()) != picture.w) {
        p.frameColumns.resize(std::size_t(picture.w));
        for (int x = 0; x < picture.w; ++x)
            p.frameColumns[std::size_t(x)] = std::uint16_t(x * width / picture.w);
    }
    const auto rowOf = [](SDL_Surface* surface, int y, int x) {
        return reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(surface->pixels) +
                                         std::ptrdiff_t(y) * surface->pitch) +
               x;
    };
    const Uint32* scaled = nullptr;
    int scaledFrom = -1;
    for (int y = place.y; y < place.y + place.h; ++y) {
        const int frameRow = (y - picture.y) * height / picture.h;
        Uint32* to = rowOf(window, y, picture.x);
        if (frameRow == scaledFrom) {
            std::memcpy(to, scaled, std::size_t(picture.w) * 4);
            continue;
        }
        const Uint32* from = rowOf(p.frame, frameRow, 0);
        for (int x = 0; x < picture.w; ++x)
            to[x] = from[p.frameColumns[std::size_t(x)]];
        scaled = to;
        scaledFrom = frameRow;
    }
}

// Black round the picture only: a redraw writes the picture whole.
void fillAround(SDL_Surface* window, const SDL_Rect& p) {
    const Uint32 black = SDL_MapRGB(window->format, 0, 0, 0);
    const SDL_Rect sides[] = {{0, 0, window->w, p.y},
                              {0, p.y + p.h, window->w, window->h - p.y - p.h},
                              {0, p.y, p.x, p.h},
                              {p.x + p.w, p.y, window->w - p.x - p.w, p.h}};
    for (const SDL_Rect& side : sides)
        if (side.w > 0 && side.h > 0) SDL_FillRect(window, &side, black);
}

// Converts the rows of palette indices that changed since they were last looked at, or all of
// them; under the presenting lock.
void takeChanges(ConversionTarget into, bool all = false) {
    auto& p = sdl.presenting;
    int first = 0, last = height - 1;
    {
        std::lock_guard lock(sdl.frame.mutex);
        if (all)
            uploadWholeFrame(p.upload, sdl.frame.pixels(), sdl.frame.changedRows, into);
        else if (!uploadFrame(p.upload, sdl.frame.pixels(), sdl.frame.changedRows, into, first,
                              last))
            return;
    }
    p.unshownFirst = p.unshownFirst < 0 ? first : std::min(p.unshownFirst, first);
    p.unshownLast = std::max(p.unshownLast, last);
}

// On the logic's thread, as it goes to wait: shows a small change itself. False when the main
// thread has to: the window changed, a frame was shown less than a refresh period ago, or the
// change is large.
bool presentFromLogic() {
    auto& p = sdl.presenting;
    std::unique_lock lock(p.mutex, std::try_to_lock);
    if (!lock.owns_lock()) return false;  // the main thread is showing a frame
    if (!p.logicMaySend || SteadyClock::now() < p.nextPresent) return false;
    const WindowTarget target = windowTarget(p.frame, p.shown, p.picture);
    takeChanges(target.into);
    if (p.unshownFirst < 0) return true;
    const SDL_Rect place = placeOfRows(p.picture, p.unshownFirst, p.unshownLast);
    if (place.w * place.h * 4 > largestSentBytes) return false;
    if (!target.straight) scaleRows(p.shown, p.picture, p.unshownFirst, p.unshownLast);
    if (!sendSurfaceRect(p.shown, place)) {
        p.logicMaySend = false;
        return false;
    }
    p.unshownFirst = p.unshownLast = -1;
    p.nextPresent = SteadyClock::now() + refreshPeriod;
    return true;
}

// The change goes to the screen: shown by the logic when it waits, else by the main thread.
void handOffChange(bool logicWaitsNow) {
    auto& handOff = sdl.handOff;
    handOff.changePending = false;
    if (logicWaitsNow && presentFromLogic()) return;
    if (!handOff.wakePending.load(std::memory_order_relaxed) && !handOff.wakePending.exchange(true))
        wakeMainThread();
}

}  // namespace

bool startPresenting(const SDL_Surface* windowSurface) {
    // In the window's format when it has the converter's bytes (blue, green, red, then alpha
    // or nothing), so that scaling copies pixels; SDL converts any other.
    const Uint32 format = windowSurface->format->format == SDL_PIXELFORMAT_RGB888
                              ? SDL_PIXELFORMAT_RGB888
                              : SDL_PIXELFORMAT_ARGB8888;
    auto& p = sdl.presenting;
    std::lock_guard lock(p.mutex);
    // Pages that come zeroed when first touched, where SDL's own surface would clear 1.2 MB at
    // the start: at scale 1 the picture goes straight into the window's surface, past this.
    void* pixels = std::calloc(width * height, 4);
    p.frame = pixels != nullptr
                  ? SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, format)
                  : nullptr;
    if (p.frame == nullptr) return false;
    SDL_SetSurfaceBlendMode(p.frame, SDL_BLENDMODE_NONE);
    setUploadColours(p.upload);
    return true;
}

void windowChanges() {
    sdl.window.needsRedraw = true;
    std::lock_guard lock(sdl.presenting.mutex);
    sdl.presenting.logicMaySend = false;
}

void clearWindowSurface() {
    std::lock_guard lock(sdl.presenting.mutex);
    SDL_Surface* shown = SDL_GetWindowSurface(sdl.window.window);
    if (shown != nullptr) SDL_FillRect(shown, nullptr, SDL_MapRGB(shown->format, 0, 0, 0));
}

void wakeMainThread() {
    if (wakeDisplayWait()) return;
    SDL_Event event{};
    event.type = sdl.handOff.wakeEvent;
    SDL_PushEvent(&event);
    // The main thread may have begun to wait on the display after the first look.
    wakeDisplayWait();
}

void present() {
    auto& p = sdl.presenting;
    auto& w = sdl.window;
    std::lock_guard lock(p.mutex);
    // A new size makes SDL make a new surface.
    SDL_Surface* shown = SDL_GetWindowSurface(w.window);
    if (shown == nullptr) {
        p.logicMaySend = false;
        return;
    }
    const SDL_Rect picture = pictureIn(shown->w, shown->h, w.fullScreen);
    if (w.needsRedraw) fillAround(shown, picture);
    const WindowTarget target = windowTarget(p.frame, shown, picture);
    takeChanges(target.into, w.needsRedraw);
    if (p.unshownFirst < 0) return;
    p.logicMaySend = false;
    const int first = p.unshownFirst, last = p.unshownLast;
    SDL_Rect place = placeOfRows(picture, first, last);
    if (!target.straight) scaleRows(shown, picture, first, last);
    // What the logic sent over its own connection must not land on top of this.
    waitForSends();
    if (w.needsRedraw)
        SDL_UpdateWindowSurface(w.window);
    else
        SDL_UpdateWindowSurfaceRects(w.window, &place, 1);
    w.needsRedraw = false;
    p.unshownFirst = p.unshownLast = -1;
    p.nextPresent = SteadyClock::now() + refreshPeriod;
    if (!p.sendingOpened) {
        p.sendingOpened = true;
        p.canSend = openSendingConnection();
    }
    p.shown = shown;
    p.picture = picture;
    p.logicMaySend = p.canSend;
}

void logicWaits() {
    auto& screen = sdl.screen;
    bool firstFrame = false;
    {
        std::lock_guard lock(screen.mutex);
        if (screen.phase == sdl_record::ScreenPhase::shown) {
            screen.phase = sdl_record::ScreenPhase::firstFrameDrawn;
            firstFrame = true;
        }
    }
    if (firstFrame) wakeMainThread();
    if (sdl.handOff.changePending) handOffChange(true);
}

namespace machine {

std::uint8_t* framebuffer() {
    return sdl.frame.pixels();
}
void fillRows(int firstRow, int rowCount, std::uint8_t colour) {
    std::lock_guard lock(sdl.frame.mutex);
    std::memset(sdl.frame.pixels() + firstRow * width, colour, std::size_t(rowCount) * width);
}
void rowsChanged(int firstRow, int lastRow) {
    sdl.frame.changedRows.mark(firstRow, lastRow);
    pacedRowsDrawn(firstRow, lastRow);
}
void frameChanged() {
    // The main thread is told at the logic's next wait, or once the logic has drawn on for a
    // while, looked at every 16 changes (a change is a ring, a text or a line): one wake-up
    // per shown frame, not one per change.
    auto& handOff = sdl.handOff;
    if (!handOff.changePending) {
        handOff.changePending = true;
        handOff.changeSince = SteadyClock::now();
        handOff.changesSinceLook = 0;
    } else if (++handOff.changesSinceLook % 16 == 0 &&
               SteadyClock::now() - handOff.changeSince >= drawingHandOff) {
        handOffChange(false);
    }
    // A paced line is waited for.
    if (frameChangesPaced()) {
        handOffChange(true);
        if (!escapeEndsPicture()) paceFrameChange();
        if (escapeEndsPicture()) requestEnd(0);
    }
    stopLogicIfEnding();
}

}  // namespace machine
