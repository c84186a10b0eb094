#include "platform/sdl/sdl_ending.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/machine.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_record.h"

namespace {

// A sound device that has not closed by then is left to the end of the process: a sound
// server that stopped answering holds a close up for as long as it sleeps.
constexpr auto soundCloseLimit = std::chrono::milliseconds(200);

void ender() {
    sdl.ending.asked.wait(0);
    stopSound(std::chrono::steady_clock::now() + soundCloseLimit);
    endNow();
}

// The logic asks for the end itself: nothing more is drawn or played.
[[noreturn]] void endFromLogic(int status, std::string_view failure = {}) {
    requestEnd(status, failure);
    waitForEnd();
}

}  // namespace

void startEnding() {
    std::thread(ender).detach();
    sdl.ending.enderRunning.store(true);
}

void requestEnd(int status, std::string_view failure) {
    auto& ending = sdl.ending;
    if (ending.claimed.exchange(true)) return;
    ending.status.store(status);
    if (!failure.empty()) {
        // Not through stdio: its lock may be held by a thread that will never run again.
        const std::string line = "velmora: " + std::string(failure) + "\n";
        [[maybe_unused]] const auto written =
            write(ending.failureOutput.load(), line.data(), line.size());
    }
    if (!ending.enderRunning.load()) endNow();
    ending.asked.store(1);
    ending.asked.notify_all();
}

bool endRequested() {
    return sdl.ending.claimed.load();
}

void endNow() {
    _exit(sdl.ending.status.load());
}

void waitForEnd() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

void stopLogicIfEnding() {
    if (endRequested()) waitForEnd();
}

namespace machine {

void exitProgram() {
    endFromLogic(0);
}

void fail(std::string_view message) {
    endFromLogic(70, "programming error: " + std::string(message));
}

}  // namespace machine
