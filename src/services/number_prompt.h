// The numeric prompt: prints a prompt and reads one number typed after it, as the program's
// profile reads numbers.
#pragma once

#include <string_view>

namespace console {

float inputNumber(std::string_view prompt);

}  // namespace console
