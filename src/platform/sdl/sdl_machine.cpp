#include "platform/sdl/sdl_machine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_ending.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_pacing.h"
#include "platform/sdl/sdl_presenting.h"
#include "platform/sdl/sdl_record.h"
#include "platform/sdl/sdl_signals.h"
#include "platform/sdl/sdl_start.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/sdl_x11.h"

namespace {

using sdl_record::ScreenPhase;

// A logic that never waits gets its first frame shown after this.
constexpr auto firstFrameLimit = std::chrono::milliseconds(100);

// Opens the window once the logic asks for the screen; true when the main thread then waits on
// the display's connection itself.
bool showScreen() {
    auto& screen = sdl.screen;
    std::string title;
    {
        std::unique_lock lock(screen.mutex);
        screen.asked.wait(lock, [&] { return screen.phase != ScreenPhase::closed; });
        title = screen.title;
    }
    // What the logic does once it has the window is timed with the sound device.
    waitForFirstSoundTry();
    if (!openWindow(title)) {
        requestEnd(1, std::string("cannot open a window (") + SDL_GetError() + ")");
        waitForEnd();
    }
    const bool onDisplay = waitOnDisplayConnection(sdl.window.window);
    {
        std::lock_guard lock(sdl.presenting.mutex);
        sdl.presenting.nextPresent = SteadyClock::now() + firstFrameLimit;
    }
    {
        std::lock_guard lock(screen.mutex);
        screen.phase = ScreenPhase::shown;
    }
    screen.shown.notify_all();
    clearWindowSurface();
    return onDisplay;
}

// When the next frame may be shown: at once for the logic's first whole frame.
SteadyClock::time_point nextPresentTime() {
    bool firstFrame = false;
    {
        std::lock_guard lock(sdl.screen.mutex);
        if (sdl.screen.phase == ScreenPhase::firstFrameDrawn) {
            sdl.screen.phase = ScreenPhase::firstFrameShown;
            firstFrame = true;
        }
    }
    std::lock_guard lock(sdl.presenting.mutex);
    if (firstFrame) sdl.presenting.nextPresent = SteadyClock::now();
    return sdl.presenting.nextPresent;  // the logic may have shown a frame since
}

}  // namespace

int runSdlMachine(machine::ProgramEntry programEntry, const options::Options& options) {
    openStandardDescriptors();
    sdl.options = options;
    sdl.logicWaits = logicWaits;
    setLinesPerSecond(options.linesPerSecond);
    prepareEndSignals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!startVideo()) return 1;
    sdl.handOff.wakeEvent = SDL_RegisterEvents(1);
    watchEvents();
    SDL_StartTextInput();
    // The window's surface is the display's own shared memory: a 640 x 480 frame is cheap to
    // scale on the processor, and an OpenGL renderer without a GPU (Mesa's llvmpipe) would cost
    // 85 MB and a thread per core. Set before the sound's thread starts, which reads hints.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    try {
        startEnding();
        watchEndSignals();
        // The sound device's first try runs meanwhile the logic starts.
        startSound(!options.mute);
        std::thread(programEntry).detach();
    } catch (const std::system_error& error) {
        // Too little memory for a thread's stack (ulimit -v): nothing can run.
        requestEnd(1, std::string("cannot start a thread: ") + error.what());
        waitForEnd();
    }

    const bool onDisplay = showScreen();
    // The main thread sleeps until an event, a key or a new frame wakes it; frames are shown
    // at most once a refresh period, however fast the logic draws.
    bool frameWaiting = false;
    SteadyClock::time_point nextPresent{};  // once a frame waits
    for (;;) {
        const auto untilPresent =
            std::chrono::ceil<std::chrono::milliseconds>(nextPresent - SteadyClock::now());
        // Without a frame to show only an event wakes it: the logic's wake-up is one.
        const auto waitMs = frameWaiting ? std::max<std::int64_t>(untilPresent.count(), 0) : -1;
        takeEvents(onDisplay, int(waitMs));
        followFraming();
        // The window stays as it is until the process ends; nothing more is shown.
        if (endRequested()) waitForEnd();
        frameWaiting = frameWaiting || sdl.handOff.wakePending.load() || sdl.window.needsRedraw;
        if (!frameWaiting) continue;
        nextPresent = nextPresentTime();
        if (SteadyClock::now() >= nextPresent) {
            // Cleared before the frame is read, so a change made meanwhile wakes us again.
            sdl.handOff.wakePending.store(false);
            present();
            frameWaiting = false;
        }
    }
}

namespace machine {

void openDisplay(std::string_view title) {
    auto& screen = sdl.screen;
    std::unique_lock lock(screen.mutex);
    if (screen.phase == sdl_record::ScreenPhase::closed) {
        screen.title = title;
        screen.phase = sdl_record::ScreenPhase::requested;
        screen.asked.notify_all();
    }
    screen.shown.wait(lock, [&] { return screen.phase >= sdl_record::ScreenPhase::shown; });
}

}  // namespace machine
