#include "platform/sdl/sdl_machine.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/sdl/frame_conversion.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_ending.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pacing.h"
#include "platform/sdl/sdl_screenshot.h"
#include "platform/sdl/sdl_start.h"
#include "platform/sdl/sdl_x11.h"
#include "window_icon.h"

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;

using SteadyClock = std::chrono::steady_clock;
const SteadyClock::time_point machineStart = SteadyClock::now();

// Words, so that the screen service may clear eight pixels in one store.
alignas(64) std::uint64_t frameWords[width * height / 8];
std::uint8_t* const framePixels = reinterpret_cast<std::uint8_t*>(frameWords);
ChangedRows changedRows;
// Held by the presenter while it reads the frame and by a fill while it writes with memset.
std::mutex frameMutex;
// Set when a changed frame has woken the main thread and it has not shown it yet.
std::atomic<bool> frameWakePending{false};

Uint32 wakeEvent = 0;
options::Options machineOptions;

// The first frame is shown once the logic first waits with the screen open, so that the
// window never shows a frame half drawn or still empty; a logic that never waits gets it after
// firstFrameLimit.
std::atomic<bool> displayOpened{false};
std::atomic<bool> firstFrameComplete{false};
constexpr auto firstFrameLimit = std::chrono::milliseconds(100);

// Condition variables here are never destroyed: a thread may still wait on one when the
// process ends, and destroying it then would block.

// The screen request: the logic waits until the window is there.
std::mutex screenMutex;
std::condition_variable& screenReady = *new std::condition_variable;
bool screenRequested = false;
bool screenShown = false;
std::string windowTitle;
// Without a window SDL's wait for an event looks for one every millisecond: until the screen
// is asked for, the main thread waits here.
std::condition_variable& screenAsked = *new std::condition_variable;

// Key presses, shared between the event thread and the logic.
std::mutex keyMutex;
std::condition_variable& keySignal = *new std::condition_variable;
std::uint64_t keyPresses = 0;
std::deque<std::string> keyStrings;
bool breakPressed = false;

void wakeMainThread() {
    if (wakeDisplayWait()) return;
    SDL_Event event{};
    event.type = wakeEvent;
    SDL_PushEvent(&event);
    // The main thread may have begun to wait on the display after the first look.
    wakeDisplayWait();
}

// Called on the thread that reports the loss: the main thread may sleep on the display, where
// SDL's events do not wake it.
int watchEvents(void* /*unused*/, SDL_Event* event) {
    if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0)
        soundDeviceRemoved(event->adevice.which);
    return 0;
}

// A key press waits for its text event, which SDL sends right behind it; both are handed to
// the logic together, so a wait never wakes before the key string is there.
struct PendingPress {
    std::string keyString;
    bool textFollows;
};

struct Window {
    SDL_Window* window = nullptr;
    // The picture at one pixel a pixel, scaled into the window's own surface for the rows that
    // changed only: a blinking cursor updates a few rows of the window, not all of it.
    SDL_Surface* frame = nullptr;
    bool needsRedraw = true;
    FrameUpload upload;
    bool managed = false;  // a window manager frames it
    bool fullScreen = false;
    SDL_Rect windowed{};  // where the window was before full screen, when it covers it itself
};
Window mainWindow;  // the main thread's, but for its frame and upload: see Presenting

// A frame is shown by the main thread, or by the logic itself when it goes to wait with a
// small change: a blinking cursor then does not wake the main thread. Under presentMutex,
// with the window's frame and upload.
struct Presenting {
    int unshownFirst = -1, unshownLast = -1;  // rows converted but not on the screen yet
    // Where the main thread last showed the picture: the logic may show rows there while
    // nothing about the window changed since and the display takes plain images.
    SDL_Surface* shown = nullptr;
    SDL_Rect picture{};
    int scale = 1;
    bool logicMaySend = false;
    bool sendingOpened = false;
    bool canSend = false;                   // the display has a connection for the logic's sends
    SteadyClock::time_point nextPresent{};  // frames are shown at most once a refresh period
};
std::mutex presentMutex;
Presenting presenting;
constexpr auto refreshPeriod = std::chrono::microseconds(16'667);
// Larger changes go through SDL's shared memory, which is cheaper for the display to take.
constexpr int largestSentBytes = 128 * 1024;

// Of the logic's thread alone: a change drawn since the screen was last told.
bool changePending = false;
SteadyClock::time_point changeSince{};
unsigned changesSinceLook = 0;
// A logic that draws on without waiting has its frame shown by the main thread after this.
constexpr auto drawingHandOff = std::chrono::milliseconds(2);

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

// Until the main thread shows the window anew, the logic leaves it alone.
void windowChanges(Window& w) {
    w.needsRedraw = true;
    std::lock_guard lock(presentMutex);
    presenting.logicMaySend = false;
}

void setFullScreen(Window& w, bool full) {
    if (full == w.fullScreen) return;
    w.fullScreen = full;
    windowChanges(w);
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

bool openWindow(Window& w, const std::string& title) {
    // Shown at scale 1 first: the window manager tells its decorations only once it frames it.
    w.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w.window == nullptr) return false;
    // Smaller, the picture would lose its edges: it is scaled by whole pixels only.
    SDL_SetWindowMinimumSize(w.window, width, height);
    setWindowIcon(w.window);
    w.managed = hasWindowManager(w.window);
    const int scale =
        machineOptions.scale > 0 ? machineOptions.scale : fittingScale(w.window, w.managed);
    if (scale != 1) {
        SDL_SetWindowSize(w.window, width * scale, height * scale);
        SDL_SetWindowPosition(w.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (machineOptions.fullscreen) setFullScreen(w, true);
    const SDL_Surface* shown = SDL_GetWindowSurface(w.window);
    if (shown == nullptr) return false;
    // In the window's format when it has the converter's bytes (blue, green, red, then alpha
    // or nothing), so that scaling copies pixels; SDL converts any other.
    const Uint32 format = shown->format->format == SDL_PIXELFORMAT_RGB888
                              ? SDL_PIXELFORMAT_RGB888
                              : SDL_PIXELFORMAT_ARGB8888;
    w.frame = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
    if (w.frame == nullptr) return false;
    SDL_SetSurfaceBlendMode(w.frame, SDL_BLENDMODE_NONE);
    setUploadColours(w.upload);
    return true;
}

// Converts the rows of palette indices that changed since they were last looked at, or all.
void takeChanges(Window& w, ConversionTarget into, bool all = false) {
    int first = 0, last = height - 1;
    {
        std::lock_guard lock(frameMutex);
        if (all)
            uploadWholeFrame(w.upload, framePixels, changedRows, into);
        else if (!uploadFrame(w.upload, framePixels, changedRows, into, first, last))
            return;
    }
    Presenting& p = presenting;
    p.unshownFirst = p.unshownFirst < 0 ? first : std::min(p.unshownFirst, first);
    p.unshownLast = std::max(p.unshownLast, last);
}

// Shows the rows that changed, scaled by the largest whole number that fits and centred on
// black.
void present(Window& w) {
    std::lock_guard lock(presentMutex);
    Presenting& p = presenting;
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
    const WindowTarget target = windowTarget(w.frame, shown, picture, scale);
    takeChanges(w, target.into, w.needsRedraw);
    if (p.unshownFirst < 0) return;
    p.logicMaySend = false;
    const int first = p.unshownFirst, last = p.unshownLast;
    SDL_Rect rows{0, first, width, last - first + 1};
    SDL_Rect place{picture.x, picture.y + first * scale, picture.w, rows.h * scale};
    if (!target.straight) SDL_BlitScaled(w.frame, &rows, shown, &place);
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

// On the logic's thread, as it goes to wait: shows a small change itself. False when the main
// thread has to: the window changed, a frame was shown less than a refresh period ago, or the
// change is large.
bool presentFromLogic() {
    std::unique_lock lock(presentMutex, std::try_to_lock);
    if (!lock.owns_lock()) return false;  // the main thread is showing a frame
    Presenting& p = presenting;
    if (!p.logicMaySend || SteadyClock::now() < p.nextPresent) return false;
    const WindowTarget target = windowTarget(mainWindow.frame, p.shown, p.picture, p.scale);
    takeChanges(mainWindow, target.into);
    if (p.unshownFirst < 0) return true;
    SDL_Rect rows{0, p.unshownFirst, width, p.unshownLast - p.unshownFirst + 1};
    SDL_Rect place{p.picture.x, p.picture.y + rows.y * p.scale, p.picture.w, rows.h * p.scale};
    if (place.w * place.h * 4 > largestSentBytes) return false;
    if (!target.straight) SDL_BlitScaled(mainWindow.frame, &rows, p.shown, &place);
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
    changePending = false;
    if (logicWaitsNow && presentFromLogic()) return;
    if (!frameWakePending.load(std::memory_order_relaxed) && !frameWakePending.exchange(true))
        wakeMainThread();
}

void commitPresses(std::vector<PendingPress>& pending) {
    if (pending.empty()) return;
    {
        std::lock_guard lock(keyMutex);
        for (auto& press : pending) {
            ++keyPresses;
            if (!press.keyString.empty()) keyStrings.push_back(std::move(press.keyString));
        }
    }
    pending.clear();
    keySignal.notify_all();
}

void handleEvent(const SDL_Event& event, Window& w, std::vector<PendingPress>& pending) {
    switch (event.type) {
        case SDL_QUIT:
            requestEnd(0);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) requestEnd(0);
            // Without a window manager nothing holds the minimum size: the window holds it.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && w.window != nullptr &&
                (event.window.data1 < width || event.window.data2 < height))
                SDL_SetWindowSize(w.window, std::max(event.window.data1, width),
                                  std::max(event.window.data2, height));
            windowChanges(w);
            break;
        case SDL_KEYDOWN: {
            const KeyDown key = translateKeyDown(event.key.keysym);
            if (key.togglesFullScreen) {
                if (w.window != nullptr) setFullScreen(w, !w.fullScreen);
            } else if (key.isBreak) {
                stopPacing();
                {
                    std::lock_guard lock(keyMutex);
                    breakPressed = true;
                }
                keySignal.notify_all();
            } else {
                // The screen as it is at the press; to the program PrintScreen stays a press
                // without a key string.
                if (event.key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
                    static std::uint8_t shot[width * height];
                    for (int i = 0; i < width * height; ++i)
                        shot[i] = machine::loadPixel(&framePixels[i]);
                    saveScreenshot(shot);
                }
                pending.push_back({key.keyString, key.textFollows});
            }
            break;
        }
        case SDL_TEXTINPUT: {
            std::string keyString = keyStringOfText(event.text.text);
            if (!pending.empty() && pending.back().textFollows) {
                pending.back().keyString = std::move(keyString);
                pending.back().textFollows = false;
            } else if (pending.empty() && !keyString.empty()) {
                // Text without a key of its own (an input method): a press of its own. Text
                // behind a key that gave its string already (Alt+letter) adds nothing.
                pending.push_back({std::move(keyString), false});
            }
            break;
        }
        default:
            break;
    }
}

// The logic asks for the end itself, or stops at its next call into the machine once the
// end is asked for: nothing more is drawn or played.
[[noreturn]] void endFromLogic(int status, std::string_view failure = {}) {
    requestEnd(status, failure);
    waitForEnd();
}

void stopLogicIfEnding() {
    if (endRequested()) waitForEnd();
}

}  // namespace

void logicWaits() {
    static std::atomic<bool> told{false};
    if (displayOpened.load(std::memory_order_relaxed) && !told.load(std::memory_order_relaxed) &&
        !told.exchange(true)) {
        firstFrameComplete.store(true);
        wakeMainThread();
    }
    if (changePending) handOffChange(true);
}

int runSdlMachine(ProgramEntry programEntry, const options::Options& options) {
    machineOptions = options;
    setLinesPerSecond(options.linesPerSecond);
    blockEndSignals();
    // A sound server that goes away must not take the program with it.
    std::signal(SIGPIPE, SIG_IGN);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool displayNamed = std::getenv("DISPLAY") != nullptr ||
                              std::getenv("WAYLAND_DISPLAY") != nullptr ||
                              std::getenv("SDL_VIDEODRIVER") != nullptr;
    // On X alone, asking Wayland first only adds a message of its own on standard error.
    if (std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const StartEnvironment startEnvironment =
        displayNamed ? prepareStartEnvironment() : StartEnvironment{};
    const bool initialised = displayNamed && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    restoreStartEnvironment(startEnvironment);
    // Without a display SDL falls back to drawing off the screen, which nobody would see;
    // that is only wanted when asked for by name.
    const char* driver = initialised ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool offScreen = driver != nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr &&
                           (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    if (!initialised || offScreen) {
        std::fprintf(
            stderr, "velmora: cannot open a window: no display is available (%s)\n",
            initialised || !displayNamed ? "set DISPLAY or WAYLAND_DISPLAY" : SDL_GetError());
        return 1;
    }
    if (std::string(driver) == "x11") endOnDisplayErrors();
    wakeEvent = SDL_RegisterEvents(1);
    SDL_AddEventWatch(watchEvents, nullptr);
    SDL_StartTextInput();
    // The window's surface is the display's own shared memory: a 640 x 480 frame is cheap to
    // scale on the processor, and an OpenGL renderer without a GPU (Mesa's llvmpipe) would cost
    // 85 MB and a thread per core. Set before the sound's thread starts, which reads hints.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    try {
        startEnding();
        // The sound device's first try runs meanwhile the logic starts.
        startSound(!options.mute);
        std::thread(programEntry).detach();
    } catch (const std::system_error& error) {
        // Too little memory for a thread's stack (ulimit -v): nothing can run.
        requestEnd(1, std::string("cannot start a thread: ") + error.what());
        waitForEnd();
    }

    Window& w = mainWindow;
    std::vector<PendingPress> pending;
    // The main thread sleeps until an event, a key or a new frame wakes it; frames are shown
    // at most once a refresh period, however fast the logic draws.
    auto nextPresent = SteadyClock::now();
    bool frameWaiting = false;
    bool waitingOnDisplay = false;
    {
        std::unique_lock lock(screenMutex);
        screenAsked.wait(lock, [] { return screenRequested; });
        // What the logic does once it has the window is timed with the sound device.
        waitForFirstSoundTry();
        if (!openWindow(w, windowTitle)) {
            requestEnd(1, std::string("cannot open a window (") + SDL_GetError() + ")");
            waitForEnd();
        }
        waitingOnDisplay = waitOnDisplayConnection(w.window);
        screenShown = true;
        screenReady.notify_all();
        nextPresent = SteadyClock::now() + firstFrameLimit;
        std::lock_guard presentLock(presentMutex);
        presenting.nextPresent = nextPresent;
    }
    for (;;) {
        SDL_Event event;
        const auto untilPresent =
            std::chrono::ceil<std::chrono::milliseconds>(nextPresent - SteadyClock::now());
        // Without a frame to show only an event wakes it: the logic's wake-up is one.
        const auto waitMs = frameWaiting ? std::max<std::int64_t>(untilPresent.count(), 0) : -1;
        if (waitingOnDisplay) {
            if (waitForDisplay(int(waitMs))) SDL_PumpEvents();
            while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
                handleEvent(event, w, pending);
        } else if (SDL_WaitEventTimeout(&event, int(waitMs)) != 0) {
            handleEvent(event, w, pending);
            while (SDL_PollEvent(&event) != 0)
                handleEvent(event, w, pending);
        }
        commitPresses(pending);
        // The window stays as it is until the process ends; nothing more is shown.
        if (endRequested()) waitForEnd();
        frameWaiting = frameWaiting || frameWakePending.load() || w.needsRedraw;
        if (!frameWaiting) continue;
        {
            std::lock_guard lock(presentMutex);
            // The first frame: at once.
            if (firstFrameComplete.exchange(false)) presenting.nextPresent = SteadyClock::now();
            nextPresent = presenting.nextPresent;  // the logic may have shown a frame since
        }
        if (SteadyClock::now() >= nextPresent) {
            // Cleared before the frame is read, so a change made meanwhile wakes us again.
            frameWakePending.store(false);
            present(w);
            frameWaiting = false;
        }
    }
}

namespace machine {

void openDisplay(std::string_view title) {
    std::unique_lock lock(screenMutex);
    windowTitle = title;
    screenRequested = true;
    screenAsked.notify_all();
    screenReady.wait(lock, [] { return screenShown; });
    displayOpened.store(true);
}

std::uint8_t* framebuffer() {
    return framePixels;
}
void fillRows(int firstRow, int rowCount, std::uint8_t colour) {
    std::lock_guard lock(frameMutex);
    std::memset(framePixels + firstRow * width, colour, std::size_t(rowCount) * width);
}
void rowsChanged(int firstRow, int lastRow) {
    changedRows.mark(firstRow, lastRow);
}
void frameChanged() {
    // The main thread is told at the logic's next wait, or once the logic has drawn on for a
    // while, looked at every 16 changes (a change is a ring, a text or a line): one wake-up
    // per shown frame, not one per change.
    if (!changePending) {
        changePending = true;
        changeSince = SteadyClock::now();
        changesSinceLook = 0;
    } else if (++changesSinceLook % 16 == 0 && SteadyClock::now() - changeSince >= drawingHandOff) {
        handOffChange(false);
    }
    // A paced line is waited for.
    if (frameChangesPaced()) handOffChange(true);
    paceFrameChange();
    stopLogicIfEnding();
}
bool frameChangesPaced() {
    return linesArePaced();
}

std::uint64_t timerCycles() {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - machineStart)
            .count();
    const auto seconds = std::uint64_t(elapsed) / 1'000'000'000;
    const auto rest = std::uint64_t(elapsed) % 1'000'000'000;
    return seconds * timerHz + rest * timerHz / 1'000'000'000;
}

std::uint64_t nanosecondsSinceMidnight() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const std::uint64_t seconds = std::uint64_t(local.tm_hour) * 3600 +
                                  std::uint64_t(local.tm_min) * 60 +
                                  std::uint64_t(std::min(local.tm_sec, 59));
    return seconds * 1'000'000'000 + std::uint64_t(now.tv_nsec);
}

namespace {
SteadyClock::time_point timeOfCycles(std::uint64_t cycles) {
    const auto seconds = cycles / timerHz;
    const auto rest = cycles % timerHz;
    return machineStart + std::chrono::seconds(seconds) +
           std::chrono::nanoseconds(rest * 1'000'000'000 / timerHz + 1);
}
}  // namespace

void sleepUntil(std::uint64_t cycles) {
    stopLogicIfEnding();
    logicWaits();
    std::this_thread::sleep_until(timeOfCycles(cycles));
}

std::uint64_t keyPressCount() {
    std::lock_guard lock(keyMutex);
    return keyPresses;
}

bool takeKeyString(std::string& key) {
    std::lock_guard lock(keyMutex);
    if (keyStrings.empty()) return false;
    key = std::move(keyStrings.front());
    keyStrings.pop_front();
    return true;
}

void waitForKeyPress(std::uint64_t seenCount, std::uint64_t untilCycles) {
    stopLogicIfEnding();
    logicWaits();
    std::unique_lock lock(keyMutex);
    const auto pressed = [seenCount] { return keyPresses > seenCount || breakPressed; };
    if (untilCycles == 0)
        keySignal.wait(lock, pressed);
    else
        keySignal.wait_until(lock, timeOfCycles(untilCycles), pressed);
}

bool breakRequested() {
    std::lock_guard lock(keyMutex);
    return breakPressed;
}

void exitProgram() {
    endFromLogic(0);
}

void fail(std::string_view message) {
    endFromLogic(70, "programming error: " + std::string(message));
}

}  // namespace machine
