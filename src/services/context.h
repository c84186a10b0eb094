// The services' state in one record, made fresh when a program starts: a new service keeps its
// state here, so that no program can see what an earlier one left behind.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/machine.h"
#include "services/profile.h"
#include "services/tone_queue.h"

namespace console {

// The screen's text state and the keyboard buffer.
struct ConsoleState {
    std::string title = "Velmora";  // the window's, set before the screen opens
    int cursorRow = 1;
    int cursorColumn = 1;
    int textColour = 15;
    std::deque<std::string> keyBuffer;
    // The machine's framebuffer, at one place for the whole run; taken again whenever the
    // record is made fresh, as the services start (a machine's pointer to it may not be set yet
    // while static objects are made).
    std::uint8_t* pixels = machine::framebuffer();
    // The rows written by the lines of an open LineGroup, not yet handed to the presenter.
    bool groupingLines = false;
    int groupFirstRow = machine::screenHeight;
    int groupLastRow = -1;
};

}  // namespace console

namespace services {

struct Context {
    const Profile* profile = nullptr;
    console::ConsoleState console;
    sound::PlayerState sound;
    std::uint32_t randomState = 0;
};

extern Context context;

// Fresh services for a program of this profile; the machine's tone player tick is ours again.
void startServices(const Profile& profile);

inline const Profile& profile() {
    return *context.profile;
}

}  // namespace services
