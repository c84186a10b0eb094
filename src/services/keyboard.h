// Key polling and the wait that a key press ends; keys collect in a 15-entry buffer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/key_strings.h"

namespace console {

inline constexpr int keyBufferSize = 15;

// The oldest waiting key string, or the empty string at once when none waits.
std::string pollKey();
// Returns at the first key press after the call, or after the given seconds (0: no limit).
void waitKeyOrTimeout(int seconds);

// The oldest waiting key string; when none waits, the first one typed before the timer reaches
// untilCycles, or the empty string once it has.
std::string pollKeyUntil(std::uint64_t untilCycles);

// Key strings in the buffer now, without taking them.
int keysWaiting();

}  // namespace console
