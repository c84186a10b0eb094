#include "services/tone_player.h"

void playNotes(std::string_view) {}
void resetTonePlayer() {}
