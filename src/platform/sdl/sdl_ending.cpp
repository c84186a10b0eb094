#include "platform/sdl/sdl_ending.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/sdl/sdl_audio.h"

namespace {

// A sound device that has not closed by then is left to the end of the process: a sound
// server that stopped answering holds a close up for as long as it sleeps.
constexpr auto soundCloseLimit = std::chrono::milliseconds(200);

sigset_t endSignals;
std::atomic<bool> endClaimed{false};
std::atomic<bool> enderRunning{false};
// Becomes 1 once the end is asked for and exitStatus is set; the ender waits on it.
std::atomic<int> endAsked{0};
std::atomic<int> exitStatus{0};

[[noreturn]] void endProcess() {
    _exit(exitStatus.load());
}

void ender() {
    endAsked.wait(0);
    stopSound(std::chrono::steady_clock::now() + soundCloseLimit);
    endProcess();
}

void watchSignals() {
    for (;;) {
        int received = 0;
        if (sigwait(&endSignals, &received) != 0) continue;
        // A second signal while the end is under way: the user insists.
        if (endRequested()) endProcess();
        requestEnd(0);
    }
}

}  // namespace

void blockEndSignals() {
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
}

void startEnding() {
    std::thread(ender).detach();
    enderRunning.store(true);
    std::thread(watchSignals).detach();
}

void requestEnd(int status, std::string_view failure) {
    if (endClaimed.exchange(true)) return;
    exitStatus.store(status);
    if (!failure.empty()) {
        // Not through stdio: its lock may be held by a thread that will never run again.
        const std::string line = "velmora: " + std::string(failure) + "\n";
        [[maybe_unused]] const auto written = write(STDERR_FILENO, line.data(), line.size());
    }
    if (!enderRunning.load()) endProcess();
    endAsked.store(1);
    endAsked.notify_all();
}

bool endRequested() {
    return endClaimed.load();
}

void waitForEnd() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
