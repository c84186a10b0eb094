#include "platform/sdl/sdl_presenting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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
    const WindowTarget target = windowTarget(p.frame, p.shown, p.picture, p.scale);
    takeChanges(target.into);
    if (p.unshownFirst < 0) return true;
    SDL_Rect rows{0, p.unshownFirst, width, p.unshownLast - p.unshownFirst + 1};
    SDL_Rect place{p.picture.x, p.picture.y + rows.y * p.scale, p.picture.w, rows.h * p.scale};
    if (place.w * place.h * 4 > largestSentBytes) return false;
    if (!target.straight) SDL_BlitScaled(p.frame, &rows, p.shown, &place);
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
    p.frame = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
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
    const int scale = std::max(1, std::min(shown->w / width, shown->h / height));
    const SDL_Rect picture{(shown->w - width * scale) / 2, (shown->h - height * scale) / 2,
                           width * scale, height * scale};
    if (w.needsRedraw) SDL_FillRect(shown, nullptr, SDL_MapRGB(shown->format, 0, 0, 0));
    const WindowTarget target = windowTarget(p.frame, shown, picture, scale);
    takeChanges(target.into, w.needsRedraw);
    if (p.unshownFirst < 0) return;
    p.logicMaySend = false;
    const int first = p.unshownFirst, last = p.unshownLast;
    SDL_Rect rows{0, first, width, last - first + 1};
    SDL_Rect place{picture.x, picture.y + first * scale, picture.w, rows.h * scale};
    if (!target.straight) SDL_BlitScaled(p.frame, &rows, shown, &place);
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
    p.scale = scale;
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
    if (frameChangesPaced()) handOffChange(true);
    paceFrameChange();
    stopLogicIfEnding();
}

}  // namespace machine
