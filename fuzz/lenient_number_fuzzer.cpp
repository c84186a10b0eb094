// The lenient number reader on any line: it reads the number the line begins with, always a
// finite one, and ignores whatever follows it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "services/lenient_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const float value = services::lenient::readNumber(line);
    FUZZ_REQUIRE(std::isfinite(value));

    // Reading stops where the number ends: more text behind it, or blanks and tabs before it,
    // change nothing.
    for (const char* tail : {"x", ",5", "\t", "?", "E", "d-"})
        FUZZ_REQUIRE(services::lenient::readNumber(line + tail) == value);
    FUZZ_REQUIRE(services::lenient::readNumber(" \t " + line) == value);

    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        FUZZ_REQUIRE(value == 0);
        return 0;
    }
    FUZZ_REQUIRE(services::lenient::readNumber(line + " 7") == value);

    // A minus in front of an unsigned number negates it.
    const char lead = line[first];
    if (lead == '.' || (lead >= '0' && lead <= '9'))
        FUZZ_REQUIRE(services::lenient::readNumber("-" + line.substr(first)) == -value);
    else if (lead != '+' && lead != '-')
        FUZZ_REQUIRE(value == 0);
    return 0;
}
