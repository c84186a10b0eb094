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

// The largest whole scale at which the window with its decorations fits the usable area.
int fittingScale(SDL_Window* window, bool managed) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) != 0) return 1;
    const auto fitting = [&usable](int top, int left, int bottom, int right) {
        const int across = (usable.w - left - right) / width;
        const int down = (usable.h - top - bottom) / height;
        return std::max(1, std::min(across, down));
    };
    // Decorations can only make it smaller: at scale 1 without them there is nothing to wait for.
    if (fitting(0, 0, 0, 0) == 1) return 1;
    int top = 0, left = 0, bottom = 0, right = 0;
    // The window manager tells its decorations a moment after it framed the window: looked for
    // every millisecond, as the first frame waits for them.
    const auto patience = SteadyClock::now() + std::chrono::milliseconds(500);
    while (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && managed &&
           top + left + bottom + right == 0 && SteadyClock::now() < patience) {
        SDL_PumpEvents();
        SDL_Delay(1);
    }
    return fitting(top, left, bottom, right);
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
    // Shown at scale 1 first: the window manager tells its decorations only once it frames it.
    w.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w.window == nullptr) return false;
    // Smaller, the picture would lose its edges: it is scaled by whole pixels only.
    SDL_SetWindowMinimumSize(w.window, width, height);
    setWindowIcon(w.window);
    w.managed = hasWindowManager(w.window);
    const int scale = sdl.options.scale > 0 ? sdl.options.scale : fittingScale(w.window, w.managed);
    if (scale != 1) {
        SDL_SetWindowSize(w.window, width * scale, height * scale);
        SDL_SetWindowPosition(w.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (sdl.options.fullscreen) setFullScreen(true);
    const SDL_Surface* shown = SDL_GetWindowSurface(w.window);
    return shown != nullptr && startPresenting(shown);
}
