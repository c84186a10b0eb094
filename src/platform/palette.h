// The 16 colours of the screen: the default EGA/VGA palette.
#pragma once

#include <cstdint>

namespace machine {

struct Rgb {
    std::uint8_t red, green, blue;
};

// 6-bit levels 0, 21, 42, 63, scaled to 8 bits.
// clang-format off
inline constexpr Rgb palette[16] = {
    {  0,   0,   0},  //  0 black
    {  0,   0, 170},  //  1 blue
    {  0, 170,   0},  //  2 green
    {  0, 170, 170},  //  3 cyan
    {170,   0,   0},  //  4 red
    {170,   0, 170},  //  5 magenta
    {170,  85,   0},  //  6 brown
    {170, 170, 170},  //  7 light grey
    { 85,  85,  85},  //  8 dark grey
    { 85,  85, 255},  //  9 light blue
    { 85, 255,  85},  // 10 light green
    { 85, 255, 255},  // 11 light cyan
    {255,  85,  85},  // 12 light red
    {255,  85, 255},  // 13 light magenta
    {255, 255,  85},  // 14 yellow
    {255, 255, 255},  // 15 white
};
// clang-format on

}  // namespace machine
