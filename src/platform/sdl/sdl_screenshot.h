// PrintScreen: the screen as an indexed PNG in the user's pictures folder.
#pragma once

#include <cstdint>

// Saves the frame as it is at the call (640 × 480 palette indices that another thread may be
// drawing, palette entry n being colour n) as velmora-YYYYMMDD-HHMMSS.png, and says where (or
// why not) in one line on standard error.
void saveScreenshot(const std::uint8_t* frame);
