#include "platform/sdl/sdl_events.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/key_strings.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_ending.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pacing.h"
#include "platform/sdl/sdl_presenting.h"
#include "platform/sdl/sdl_record.h"
#include "platform/sdl/sdl_screenshot.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/sdl_x11.h"

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;

// A key press waits for its text event, which SDL sends right behind it; both are handed to
// the logic together, so a wait never wakes before the key string is there.
struct PendingPress {
    std::string keyString;
    bool textFollows;
};

int soundDeviceLoss(void* /*unused*/, SDL_Event* event) {
    if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0)
        soundDeviceRemoved(event->adevice.which);
    return 0;
}

void commitPresses(std::vector<PendingPress>& pending) {
    if (pending.empty()) return;
    auto& keys = sdl.keys;
    bool endsPicture = false;
    {
        std::lock_guard lock(keys.mutex);
        for (auto& press : pending) {
            ++keys.presses;
            if (press.keyString == keys::escape) endsPicture = escapePressed() || endsPicture;
            if (!press.keyString.empty()) keys.strings.push_back(std::move(press.keyString));
        }
    }
    pending.clear();
    keys.pressed.notify_all();
    if (endsPicture) requestEnd(0);
}

void handleEvent(const SDL_Event& event, std::vector<PendingPress>& pending) {
    SDL_Window* window = sdl.window.window;
    switch (event.type) {
        case SDL_QUIT:
            requestEnd(0);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) requestEnd(0);
            // Without a window manager nothing holds the minimum size: the window holds it.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window != nullptr &&
                (event.window.data1 < width || event.window.data2 < height))
                SDL_SetWindowSize(window, std::max(event.window.data1, width),
                                  std::max(event.window.data2, height));
            windowChanges();
            break;
        case SDL_KEYDOWN: {
            const KeyDown key = translateKeyDown(event.key.keysym);
            if (key.togglesFullScreen) {
                if (window != nullptr) setFullScreen(!sdl.window.fullScreen);
            } else if (key.isBreak) {
                stopPacing();
                {
                    std::lock_guard lock(sdl.keys.mutex);
                    sdl.keys.breakPressed = true;
                }
                sdl.keys.pressed.notify_all();
            } else {
                // The screen as it is at the press, once a press however long it is held; to
                // the program PrintScreen stays a press without a key string.
                if (event.key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN && event.key.repeat == 0)
                    saveScreenshot(sdl.frame.pixels());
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

}  // namespace

void watchEvents() {
    SDL_AddEventWatch(soundDeviceLoss, nullptr);
}

void takeEvents(bool onDisplay, int timeoutMs) {
    std::vector<PendingPress> pending;
    SDL_Event event;
    if (onDisplay) {
        if (waitForDisplay(timeoutMs)) SDL_PumpEvents();
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            handleEvent(event, pending);
    } else if (SDL_WaitEventTimeout(&event, timeoutMs) != 0) {
        handleEvent(event, pending);
        while (SDL_PollEvent(&event) != 0)
            handleEvent(event, pending);
    }
    commitPresses(pending);
}

namespace machine {

std::uint64_t keyPressCount() {
    std::lock_guard lock(sdl.keys.mutex);
    return sdl.keys.presses;
}

bool takeKeyString(std::string& key) {
    auto& keys = sdl.keys;
    std::lock_guard lock(keys.mutex);
    keysTaken();
    if (keys.strings.empty()) return false;
    key = std::move(keys.strings.front());
    keys.strings.pop_front();
    return true;
}

void waitForKeyPress(std::uint64_t seenCount, std::uint64_t untilCycles) {
    stopLogicIfEnding();
    logicWaits();
    auto& keys = sdl.keys;
    std::unique_lock lock(keys.mutex);
    const auto pressed = [&] { return keys.presses > seenCount || keys.breakPressed; };
    if (untilCycles == 0)
        keys.pressed.wait(lock, pressed);
    else
        keys.pressed.wait_until(lock, timeOfCycles(untilCycles), pressed);
}

bool breakRequested() {
    std::lock_guard lock(sdl.keys.mutex);
    return sdl.keys.breakPressed;
}

}  // namespace machine
