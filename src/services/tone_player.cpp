/*
 * Turns a note string into tone parts by the current profile's rules and plays them through the
 * shared queue.
 */
#include "services/tone_player.h"

#include "services/context.h"
#include "services/tone_queue.h"

namespace sound {

void playNotes(std::string_view notes) {
    const services::Profile& profile = services::profile();
    // The whole string is read first, so a bad element fails before any part is queued.
    playParts(profile.toneParts(readNotesOrFail(notes)), profile.isReturnPoint);
}

}  // namespace sound
