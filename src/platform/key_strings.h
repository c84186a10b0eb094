// The key strings a PC keyboard gives: one character for a key that has one, a zero character
// and the key's scan code for one that has none. Every part of the program spells keys from here.
#pragma once

#include <string>
#include <string_view>

namespace keys {

// clang-format off
inline constexpr std::string_view escape    {"\x1b", 1};
inline constexpr std::string_view enter     {"\r", 1};
inline constexpr std::string_view backspace {"\b", 1};
inline constexpr std::string_view tab       {"\t", 1};
inline constexpr std::string_view space     {" ", 1};
inline constexpr std::string_view f1        {"\0;", 2};    // scan code 59
inline constexpr std::string_view f2        {"\0<", 2};    // 60
inline constexpr std::string_view f3        {"\0=", 2};    // 61
inline constexpr std::string_view f4        {"\0>", 2};    // 62
inline constexpr std::string_view f5        {"\0?", 2};    // 63
inline constexpr std::string_view f6        {"\0@", 2};    // 64
inline constexpr std::string_view f7        {"\0A", 2};    // 65
inline constexpr std::string_view f8        {"\0B", 2};    // 66
inline constexpr std::string_view f9        {"\0C", 2};    // 67
inline constexpr std::string_view f10       {"\0D", 2};    // 68
inline constexpr std::string_view f11       {"\0\x85", 2}; // 133
inline constexpr std::string_view f12       {"\0\x86", 2}; // 134
inline constexpr std::string_view home      {"\0G", 2};    // 71
inline constexpr std::string_view up        {"\0H", 2};    // 72
inline constexpr std::string_view pageUp    {"\0I", 2};    // 73
inline constexpr std::string_view left      {"\0K", 2};    // 75
inline constexpr std::string_view right     {"\0M", 2};    // 77
inline constexpr std::string_view end       {"\0O", 2};    // 79
inline constexpr std::string_view down      {"\0P", 2};    // 80
inline constexpr std::string_view pageDown  {"\0Q", 2};    // 81
inline constexpr std::string_view insert    {"\0R", 2};    // 82
inline constexpr std::string_view del       {"\0S", 2};    // 83

// The scan codes of the letter keys a to z, which Alt+letter gives after a zero character.
inline constexpr unsigned char letterScanCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a b c d e f g h i j k l m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n o p q r s t u v w x y z
};
// clang-format on

// Ctrl+letter gives the character 1 (a) to 26 (z).
inline std::string ctrlLetter(char letter) {
    return std::string(1, char(letter - 'a' + 1));
}
inline std::string altLetter(char letter) {
    return std::string{'\0', char(letterScanCodes[letter - 'a'])};
}

}  // namespace keys
