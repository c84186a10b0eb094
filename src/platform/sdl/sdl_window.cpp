#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/machine.h"
#include "platform/sdl/sdl_presenting.h"
#include "platform/sdl/sdl_record.h"
#include "platform/sdl/sdl_x11.h"
#include "window_icon.h"

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;

// A window manager that takes the request tells the decorations of a window before it shows
// it, and a busy machine may keep the answer this long.
constexpr auto frameAnswerLimit = std::chrono::seconds(1);
// A window manager may leave a request in its own queue until another event reaches it, and
// then takes them all: while it keeps the window waiting, it is asked again and again.
constexpr auto askAgainAfter = std::chrono::milliseconds(50);

// The largest whole scale at which the window with its decorations fits the usable area.
int fittingScale(SDL_Window* window, const sdl_record::Borders& borders) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) != 0) return 1;
    const int across = (usable.w - borders.left - borders.right) / width;
    const int down = (usable.h - borders.top - borders.bottom) / height;
    return std::max(1, std::min(across, down));
}

// Waits until done() holds or the limit passes, asking the window manager for the window's
// frame meanwhile; whether done() held.
template <typename Done>
bool waitAsking(SDL_Window* window, Done done, SteadyClock::time_point limit) {
    const bool asks = askForFrame(window);
    auto nextAsk = SteadyClock::now() + askAgainAfter;
    while (!done()) {
        const auto now = SteadyClock::now();
        if (now >= limit) return false;
        SDL_Delay(1);
        if (!asks || now < nextAsk) continue;
        askForFrame(window);
        nextAsk += askAgainAfter;
    }
    return true;
}

// Whether the window manager told the decorations it will put round the window, asked before
// the window is shown.
bool frameBeforeShowing(SDL_Window* window, sdl_record::Borders& told) {
    if (!waitAsking(
            window, [&] { return toldFrame(window, told); }, SteadyClock::now() + frameAnswerLimit))
        return false;
    // SDL reads them too, and centres the window with them.
    SDL_PumpEvents();
    return true;
}

// Shows the window, however late the window manager answers; SDL's own wait for it would not
// ask again.
void showWindow(SDL_Window* window) {
    if (sdl.window.managed && mapWindow(window))
        waitAsking(
            window, [window] { return isMapped(window); }, SteadyClock::time_point::max());
    // Already shown, SDL takes it as it is.
    SDL_ShowWindow(window);
}

// Gives the window the size of its scale, the one asked for or the largest that fits with its
// decorations, centred.
void sizeWindow() {
    auto& w = sdl.window;
    const int scale = w.fitting ? fittingScale(w.window, w.borders) : sdl.options.scale;
    if (width * scale == w.givenWidth && height * scale == w.givenHeight) return;
    w.givenWidth = width * scale;
    w.givenHeight = height * scale;
    SDL_SetWindowSize(w.window, w.givenWidth, w.givenHeight);
    SDL_SetWindowPosition(w.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void setWindowIcon(SDL_Window* window) {
    // SDL only reads the pixels.
    SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(
        const_cast<std::uint32_t*>(windowIconArgb), windowIconSize, windowIconSize, 32,
        windowIconSize * 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (icon == nullptr) return;  // a window without its icon is still a window
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

void setFullScreen(bool full) {
    auto& w = sdl.window;
    if (full == w.fullScreen) return;
    w.fullScreen = full;
    w.fitting = false;
    windowChanges();
    if (w.managed) {
        SDL_SetWindowFullscreen(w.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // Without a window manager SDL's full screen leaves the window at its size and draws as if
    // it covered the screen: the window covers the display itself instead, and comes back.
    if (full) {
        SDL_GetWindowPosition(w.window, &w.windowed.x, &w.windowed.y);
        SDL_GetWindowSize(w.window, &w.windowed.w, &w.windowed.h);
        SDL_Rect display;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w.window), &display) != 0) return;
        SDL_SetWindowPosition(w.window, display.x, display.y);
        SDL_SetWindowSize(w.window, display.w, display.h);
    } else {
        SDL_SetWindowSize(w.window, w.windowed.w, w.windowed.h);
        SDL_SetWindowPosition(w.window, w.windowed.x, w.windowed.y);
    }
}

bool openWindow(const std::string& title) {
    auto& w = sdl.window;
    // Shown once it has its size: a window manager tells its decorations before it shows it.
    w.window = SDL_CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w.window == nullptr) return false;
    // Smaller, the picture would lose its edges: it is scaled by whole pixels only.
    SDL_SetWindowMinimumSize(w.window, width, height);
    setWindowIcon(w.window);
    w.managed = hasWindowManager(w.window);
    w.fitting = sdl.options.scale == 0;
    w.givenWidth = width;
    w.givenHeight = height;
    // A size asked for before the window manager answered may be lost: without its answer the
    // window gets its size once it is shown, which waits for the window manager. Decorations
    // can only make the scale smaller: at scale 1 without them there is nothing to ask.
    const bool sizedFirst = !w.managed || (w.fitting && fittingScale(w.window, {}) > 1 &&
                                           frameBeforeShowing(w.window, w.borders));
    if (sizedFirst) sizeWindow();
    showWindow(w.window);
    if (!sizedFirst) {
        SDL_GetWindowBordersSize(w.window, &w.borders.top, &w.borders.left, &w.borders.bottom,
                                 &w.borders.right);
        sizeWindow();
    }
    if (sdl.options.fullscreen) setFullScreen(true);
    const SDL_Surface* shown = SDL_GetWindowSurface(w.window);
    return shown != nullptr && startPresenting(shown);
}

void followFraming() {
    auto& w = sdl.window;
    sdl_record::Borders now;
    SDL_GetWindowBordersSize(w.window, &now.top, &now.left, &now.bottom, &now.right);
    if (now == w.borders) return;
    w.borders = now;
    w.managed = hasWindowManager(w.window);
    if (!w.fitting) return;
    int shownWidth = 0, shownHeight = 0;
    SDL_GetWindowSize(w.window, &shownWidth, &shownHeight);
    if (shownWidth == w.givenWidth && shownHeight == w.givenHeight)
        sizeWindow();
    else
        w.fitting = false;  // the user's size stays
}
