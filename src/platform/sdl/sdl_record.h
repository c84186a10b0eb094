// The SDL machine's state in one record, `sdl`, shared by its rooms: each part with the mutex
// that guards it beside its fields. Every room includes this, and this includes none of them.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/changed_rows.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/sdl/frame_conversion.h"
#include "platform/sdl/sample_clock.h"

// Xlib's own names for its types; only the X11 room includes Xlib.
struct _XDisplay;
struct _XGC;
struct _XImage;

using SteadyClock = std::chrono::steady_clock;

// The machine's condition variables are never destroyed: a thread may still wait on one when
// the process ends, and destroying it then would block.
inline std::condition_variable& lastingSignal() {
    return *new std::condition_variable;
}

namespace sdl_record {

struct Clock {
    const SteadyClock::time_point start = SteadyClock::now();  // timer cycle 0
};

struct Frame {
    // Words, so that the screen service may clear eight pixels in one store.
    alignas(64) std::uint64_t words[machine::screenWidth * machine::screenHeight / 8];
    ChangedRows changedRows;
    // Held by the presenter while it reads the frame and by a fill while it writes with memset.
    std::mutex mutex;

    std::uint8_t* pixels() { return reinterpret_cast<std::uint8_t*>(words); }
};

// The screen's start: the logic asks for it, the main thread opens the window, and the first
// frame is shown once the logic first waits with the screen open, so that the window never
// shows a frame half drawn or still empty.
enum class ScreenPhase {
    closed,
    requested,        // with its title; the main thread opens the window
    shown,            // the window is there; the logic draws
    firstFrameDrawn,  // the logic went to wait: what it drew is a whole frame
    firstFrameShown,  // the main thread showed it at once
};
struct Screen {
    std::mutex mutex;
    ScreenPhase phase = ScreenPhase::closed;
    std::string title;
    // Without a window SDL's wait for an event looks for one every millisecond: until the
    // screen is asked for, the main thread waits here instead.
    std::condition_variable& asked = lastingSignal();
    std::condition_variable& shown = lastingSignal();  // the logic waits for the window
};

// The decorations round the window.
struct Borders {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const Borders&) const = default;
};

// The main thread's.
struct Window {
    SDL_Window* window = nullptr;
    bool needsRedraw = true;
    bool managed = false;  // a window manager frames it
    bool fullScreen = false;
    SDL_Rect windowed{};  // where the window was before full screen, when it covers it itself
    // The window keeps the scale that fits the screen with its decorations, unless a scale or
    // full screen was asked for or someone else gave it another size.
    bool fitting = false;
    Borders borders;                      // as the scale was fitted to them
    int givenWidth = 0, givenHeight = 0;  // the size the machine gave it
};

// A frame is shown by the main thread, or by the logic itself when it goes to wait with a
// small change: a blinking cursor then does not wake the main thread.
struct Presenting {
    std::mutex mutex;
    // The picture at one pixel a pixel, scaled into the window's own surface for the rows that
    // changed only: a blinking cursor updates a few rows of the window, not all of it.
    SDL_Surface* frame = nullptr;
    FrameUpload upload;
    int unshownFirst = -1, unshownLast = -1;  // rows converted but not on the screen yet
    // Where the main thread last showed the picture: the logic may show rows there while
    // nothing about the window changed since and the display takes plain images.
    SDL_Surface* shown = nullptr;
    SDL_Rect picture{};
    // For each of the picture's columns, the frame's column it shows.
    std::vector<std::uint16_t> frameColumns;
    bool logicMaySend = false;
    bool sendingOpened = false;
    bool canSend = false;                   // the display has a connection for the logic's sends
    SteadyClock::time_point nextPresent{};  // frames are shown at most once a refresh period
};

// How a change drawn by the logic reaches the main thread.
struct HandOff {
    Uint32 wakeEvent = 0;  // SDL's event that wakes the main thread
    // Set when a changed frame has woken the main thread and it has not shown it yet.
    std::atomic<bool> wakePending{false};
    // Of the logic's thread alone: a change drawn since the screen was last told.
    bool changePending = false;
    SteadyClock::time_point changeSince{};
    unsigned changesSinceLook = 0;
};

// Key presses, from the main thread to the logic.
struct Keys {
    std::mutex mutex;
    std::condition_variable& pressed = lastingSignal();
    std::uint64_t presses = 0;
    std::deque<std::string> strings;
    bool breakPressed = false;
};

struct Sound {
    std::atomic<machine::PlayerTickHandler> tickHandler{nullptr};
    std::atomic<double> toneHz{0};
    std::atomic<bool> stopped{false};

    // Player ticks done, for waitForPlayerTick.
    struct Ticks {
        std::mutex mutex;
        std::condition_variable& done = lastingSignal();
        std::uint64_t count = 0;
    } ticks;

    // Who ticks the player: the audio callback while the device calls back, the timer thread
    // otherwise. Both tick under this lock, and the handover happens under it, so that the two
    // never tick at once. A device that comes back takes the clock back at its next callback;
    // one that is given up ticks no more, and the timer goes on from where its ticks reached.
    struct TickClock {
        std::mutex mutex;
        bool audioIsClock = false;
        bool deviceMayTick = false;
        SteadyClock::time_point lastCallback;
        SteadyClock::time_point timerBase;  // the timer counts its ticks from here
        std::uint64_t timerTicked = 0;
        SampleClock sampleClock;
        // While the player has nothing to play, nothing ticks it: the timer waits without a
        // deadline and the device is held (see the device thread), so that the process sleeps.
        // The ticks of that time are counted when the player gets work again.
        bool playerResting = false;
        SteadyClock::time_point restingSince;
        int silentSamples = 0;  // rendered since the player began to rest
        // Wakes the timer thread early: at the end. It waits for a deadline otherwise.
        std::condition_variable& wake = lastingSignal();
    } clock;

    // The oscillator; only the audio callback.
    struct Wave {
        double phase = 0;  // 0 to 1: the rising edge at 0, the falling edge at 1/2
        double playingHz = 0;
        int fadeLeft = 0;  // samples of the fade at the end, set at start
    } wave;

    // Whether the last buffer ended on a sounding wave; at the end, whether its fade is rendered.
    std::atomic<bool> sounding{false};
    struct Fade {
        std::mutex mutex;
        std::condition_variable& rendered = lastingSignal();
        bool done = false;
    } fade;

    // Only the device thread opens and closes the device: against a sound server that stopped
    // answering, both can take for ever, and nothing else may wait for that.
    struct DeviceWork {
        std::mutex mutex;
        std::condition_variable& signal = lastingSignal();
        bool firstTried = false;
        SteadyClock::time_point firstTryLimit;
        bool noteWaiting = false;  // a note started while there was no device
        bool lost = false;         // SDL reported the open device lost
        // Holding the device's lock keeps SDL's audio thread asleep: pausing the device would
        // not, since SDL goes on waking it every buffer to play silence. It resumes within a
        // buffer.
        bool holdDevice = false;
    } device;
    std::atomic<bool> deviceMissing{true};
    std::atomic<SDL_AudioDeviceID> openDeviceId{0};
};

// --speed: the logic draws at most so many lines a second.
struct Pacing {
    std::atomic<bool> on{false};
    SteadyClock::duration period{};
    SteadyClock::time_point due{};  // only the logic's thread
    std::mutex mutex;               // Ctrl+Break turns the pacing off under it
    std::condition_variable& stopped = lastingSignal();
    // ESC ends a picture that is drawn paced at once. What the logic drew since it last took
    // the keys: rows of pixels, only its thread; beyond a line of text it is drawing a picture.
    int drawnTop = machine::screenHeight, drawnBottom = -1;
    std::atomic<bool> drawingPicture{false};
    // ESC pressed since the logic last took the keys; set and cleared under the keys' lock.
    std::atomic<bool> escapeWaiting{false};
};

struct Ending {
    std::atomic<bool> claimed{false};
    std::atomic<bool> enderRunning{false};
    // Becomes 1 once the end is asked for and status is set; the ender waits on it.
    std::atomic<int> asked{0};
    std::atomic<int> status{0};
    // Where a failure's line goes: standard error, or its own descriptor while the start
    // catches what the libraries write there.
    std::atomic<int> failureOutput{2};
};

// On X the main thread waits on the display's connection itself, and the logic sends small
// parts of the window over a connection of its own.
struct X11 {
    // The main thread's connection, SDL's own.
    _XDisplay* display = nullptr;
    unsigned long window = 0;
    std::atomic<int> wakeFd{-1};  // an eventfd, set once the main thread waits on the connection
    struct Sending {
        _XDisplay* display = nullptr;
        _XGC* context = nullptr;
        void* visual = nullptr;  // Xlib's Visual, a type only Xlib can name
        int depth = 0;
        _XImage* image = nullptr;  // over the surface last sent from
        bool sentSinceWait = false;
    } sending;
};

}  // namespace sdl_record

struct SdlMachine {
    options::Options options;
    // The logic is about to wait (for time, a key or the player): presenting's, handed at start
    // to the rooms below it that the logic waits in.
    void (*logicWaits)() = nullptr;
    sdl_record::Clock clock;
    sdl_record::Frame frame;
    sdl_record::Screen screen;
    sdl_record::Window window;
    sdl_record::Presenting presenting;
    sdl_record::HandOff handOff;
    sdl_record::Keys keys;
    sdl_record::Sound sound;
    sdl_record::Pacing pacing;
    sdl_record::Ending ending;
    sdl_record::X11 x11;
};

inline SdlMachine sdl;
