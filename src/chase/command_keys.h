// The key strings of the command keys: one character, or a zero and the scan code.
#pragma once

#include <string_view>

inline constexpr std::string_view escKey{"\x1b", 1};
inline constexpr std::string_view enterKey{"\r", 1};
inline constexpr std::string_view spaceKey{" ", 1};
inline constexpr std::string_view f1Key{"\0;", 2};
inline constexpr std::string_view f2Key{"\0<", 2};
inline constexpr std::string_view f3Key{"\0=", 2};
inline constexpr std::string_view f4Key{"\0>", 2};
