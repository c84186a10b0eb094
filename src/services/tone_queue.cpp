#include "services/tone_queue.h"

#include <deque>
#include <mutex>
#include <string>

#include "platform/machine.h"
#include "services/tone_player.h"

namespace {

// Shared between the logic (playNotes appends) and the player tick (the sound clock's
// thread). Never held while the logic waits for a tick: on the virtual machine the tick runs
// inside that wait, and the wait may end the run by an exception.
std::mutex queueMutex;
std::deque<TonePart> queue;
bool running = false;  // started and not yet run empty
bool playing = false;  // a part is playing
TonePart current{};
std::uint32_t ticksLeft = 0;

// The point of return a blocking playNotes waits for, checked at every tick: the sound clock
// ticks the player several times a buffer, and the point may hold for a single tick only.
ReturnPoint awaitedReturn = nullptr;
bool returnReached = false;

// Only the logic thread.
NoteSettings settings;

PlayerView viewLocked();

void startPart(const TonePart& part) {
    current = part;
    ticksLeft = part.ticks;
    playing = true;
    machine::setTone(part.sounding ? toneHz(part.divisor) : 0);
}

// At every player tick the part playing loses one tick; when it reaches 0 the next part
// starts in the same tick. A player started since the last tick starts its first part now.
void advancePlayer() {
    if (!running) return;
    if (playing) {
        if (--ticksLeft > 0) return;
        playing = false;
    }
    while (!queue.empty()) {
        const TonePart part = queue.front();
        queue.pop_front();
        if (part.ticks == 0) continue;
        startPart(part);
        return;
    }
    running = false;
    machine::setTone(0);
}

void playerTick() {
    std::lock_guard lock(queueMutex);
    advancePlayer();
    if (awaitedReturn != nullptr && awaitedReturn(viewLocked())) returnReached = true;
}

void registerTick() {
    static std::once_flag once;
    std::call_once(once, [] { machine::setPlayerTickHandler(playerTick); });
}

PlayerView viewLocked() {
    std::size_t waiting = 0;
    for (const TonePart& part : queue)
        if (part.startsNote) ++waiting;
    return {waiting, playing, playing && current.sounding, playing ? ticksLeft : 0};
}

}  // namespace

NoteSettings& noteSettings() {
    return settings;
}

std::vector<Note> readNotesOrFail(std::string_view notes) {
    NoteStringReading reading = readNoteString(notes, settings);
    if (!reading.ok)
        machine::fail("playNotes(\"" + std::string(notes) + "\"): " + reading.error +
                      " at offset " + std::to_string(reading.errorAt));
    settings = reading.settings;
    return std::move(reading.notes);
}

void playParts(const std::vector<TonePart>& parts, ReturnPoint returnPoint) {
    registerTick();
    {
        std::lock_guard lock(queueMutex);
        queue.insert(queue.end(), parts.begin(), parts.end());
        if (!queue.empty()) running = true;
        awaitedReturn = returnPoint;
        returnReached = returnPoint(viewLocked());
    }
    for (;;) {
        const std::uint64_t ticksSeen = machine::playerTickCount();
        {
            std::lock_guard lock(queueMutex);
            if (returnReached) {
                awaitedReturn = nullptr;
                return;
            }
        }
        machine::waitForPlayerTick(ticksSeen);  // without the lock: the tick may run in here
    }
}

void resetTonePlayer() {
    registerTick();
    {
        std::lock_guard lock(queueMutex);
        queue.clear();
        running = false;
        playing = false;
        current = {};
        ticksLeft = 0;
        awaitedReturn = nullptr;
        returnReached = false;
    }
    machine::setTone(0);
    settings = NoteSettings{};
}
