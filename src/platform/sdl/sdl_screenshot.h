// PrintScreen: the screen as an indexed PNG in the user's pictures folder.
#pragma once

#include <cstdint>

// Saves 640 × 480 palette indices, palette entry n being colour n, as
// velmora-YYYYMMDD-HHMMSS.png, and says where (or why not) in one line on standard error.
void saveScreenshot(const std::uint8_t* indices);
