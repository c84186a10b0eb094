// The strict number reader on any line: it takes exactly one number or refuses, and what it
// takes the lenient reader reads alike.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "services/number_prompt.h"

namespace {

bool same(StrictReading a, StrictReading b) {
    return a.outcome == b.outcome && a.value == b.value &&
           std::signbit(a.value) == std::signbit(b.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const StrictReading reading = readStrictNumber(line);
    if (reading.outcome != StrictOutcome::number) FUZZ_REQUIRE(reading.value == 0);

    // Blanks around the number change nothing.
    FUZZ_REQUIRE(same(readStrictNumber("  " + line + " "), reading));

    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
        FUZZ_REQUIRE(reading.outcome == StrictOutcome::number && reading.value == 0);
        return 0;
    }
    // A number is written with these characters only.
    if (reading.outcome != StrictOutcome::refused)
        FUZZ_REQUIRE(line.find_first_not_of(" +-.0123456789EeDd") == std::string::npos);

    // A minus in front of an unsigned number negates it.
    const char lead = line[first];
    if (lead == '.' || (lead >= '0' && lead <= '9')) {
        const StrictReading negated = readStrictNumber("-" + line.substr(first));
        FUZZ_REQUIRE(negated.outcome == reading.outcome);
        FUZZ_REQUIRE(negated.value == -reading.value);
    }

    // The lenient reader reads the whole of a line that is exactly one number.
    const float lenient = readLenientNumber(line);
    if (reading.outcome == StrictOutcome::number) {
        FUZZ_REQUIRE(lenient == reading.value);
        FUZZ_REQUIRE(std::isfinite(reading.value));
    }
    if (reading.outcome == StrictOutcome::overflow) FUZZ_REQUIRE(std::fabs(lenient) == FLT_MAX);
    return 0;
}
