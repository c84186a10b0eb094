#include "services/tone_queue.h"

#include <mutex>
#include <string>

#include "platform/machine.h"
#include "services/context.h"

namespace sound {

namespace {

// Guards the player's record between the logic (playNotes appends) and the player tick (the
// sound clock's thread). Never held while the logic waits for a tick: on the virtual machine
// the tick runs inside that wait, and the wait may end the run by an exception.
std::mutex queueMutex;

PlayerState& player() {
    return services::context.sound;
}

PlayerView viewLocked() {
    const PlayerState& p = player();
    std::size_t waiting = 0;
    for (const TonePart& part : p.queue)
        if (part.startsNote) ++waiting;
    return {waiting, p.playing, p.playing && p.current.sounding, p.playing ? p.ticksLeft : 0};
}

void startPart(const TonePart& part) {
    PlayerState& p = player();
    p.current = part;
    p.ticksLeft = part.ticks;
    p.playing = true;
    machine::setTone(part.sounding ? toneHz(part.divisor) : 0);
}

// At every player tick the part playing loses one tick; when it reaches 0 the next part
// starts in the same tick. A player started since the last tick starts its first part now.
void advancePlayer() {
    PlayerState& p = player();
    if (!p.running) return;
    if (p.playing) {
        if (--p.ticksLeft > 0) return;
        p.playing = false;
    }
    while (!p.queue.empty()) {
        const TonePart part = p.queue.front();
        p.queue.pop_front();
        if (part.ticks == 0) continue;
        startPart(part);
        return;
    }
    p.running = false;
    machine::setTone(0);
}

}  // namespace

bool playerTick() {
    std::lock_guard lock(queueMutex);
    advancePlayer();
    PlayerState& p = player();
    if (p.awaitedReturn != nullptr && p.awaitedReturn(viewLocked())) p.returnReached = true;
    return p.running;
}

std::vector<Note> readNotesOrFail(std::string_view notes) {
    NoteSettings& settings = player().settings;
    NoteStringReading reading = readNoteString(notes, settings);
    if (!reading.ok)
        machine::fail("playNotes(\"" + std::string(notes) + "\"): " + reading.error +
                      " at offset " + std::to_string(reading.errorAt));
    settings = reading.settings;
    return std::move(reading.notes);
}

void playParts(const std::vector<TonePart>& parts, ReturnPoint returnPoint) {
    PlayerState& p = player();
    bool running = false;
    {
        std::lock_guard lock(queueMutex);
        p.queue.insert(p.queue.end(), parts.begin(), parts.end());
        if (!p.queue.empty()) p.running = true;
        running = p.running;
        p.awaitedReturn = returnPoint;
        p.returnReached = returnPoint(viewLocked());
    }
    // After the lock: the machine ticks the player under a lock of its own.
    if (running) machine::playerHasWork();
    for (;;) {
        const std::uint64_t ticksSeen = machine::playerTickCount();
        {
            std::lock_guard lock(queueMutex);
            if (p.returnReached) {
                p.awaitedReturn = nullptr;
                return;
            }
        }
        machine::waitForPlayerTick(ticksSeen);  // without the lock: the tick may run in here
    }
}

}  // namespace sound
