// The tone generator and the player's clock on SDL audio.
#pragma once

// Opens the sound device; without one, a timer thread ticks the player so that timing holds.
void startSound();
// Silences the sound at once, before the program exits.
void stopSound();
