/*
 * Blocks the end signals in the calling thread, whose mask later threads inherit, so that one
 * detached thread takes them with sigwait and answers in ordinary code, free of a signal handler's
 * limits.
 */
#include "platform/sdl/sdl_signals.h"

#include <pthread.h>

#include <csignal>
#include <thread>

#include "platform/sdl/sdl_ending.h"

namespace {

sigset_t endSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);  // the terminal closed
    return signals;
}

void watchSignals() {
    const sigset_t signals = endSignals();
    for (;;) {
        int received = 0;
        if (sigwait(&signals, &received) != 0) continue;
        // A second signal while the end is under way: the user insists.
        if (endRequested()) endNow();
        requestEnd(0);
    }
}

}  // namespace

void prepareEndSignals() {
    const sigset_t signals = endSignals();
    // A blocked signal stays pending, so one that arrives before the watcher runs still reaches
    // its sigwait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void watchEndSignals() {
    std::thread(watchSignals).detach();
}
