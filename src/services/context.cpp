#include "services/context.h"

#include "platform/machine.h"

namespace services {

Context context;

void startServices(const Profile& profile) {
    // The tick reads the player's record on the sound clock's thread: it is handed over only
    // once the record is fresh.
    machine::setPlayerTickHandler(nullptr);
    context = Context{&profile, {}, {}, profile.randomStart};
    machine::setTone(0);
    machine::setPlayerTickHandler(sound::playerTick);
}

}  // namespace services
