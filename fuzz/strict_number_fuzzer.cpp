// The strict number reader on any line: it takes exactly one number or refuses, and what it
// takes the lenient reader reads alike.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "check.h"
#include "services/lenient_profile.h"
#include "services/strict_profile.h"

namespace {

bool same(services::strict::Reading a, services::strict::Reading b) {
    return a.outcome == b.outcome && a.value == b.value &&
           std::signbit(a.value) == std::signbit(b.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const services::strict::Reading reading = services::strict::readNumber(line);
    if (reading.outcome != services::strict::Outcome::number) FUZZ_REQUIRE(reading.value == 0);

    // Blanks around the number change nothing.
    FUZZ_REQUIRE(same(services::strict::readNumber("  " + line + " "), reading));

    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
        FUZZ_REQUIRE(reading.outcome == services::strict::Outcome::number && reading.value == 0);
        return 0;
    }
    // A number is written with these characters only.
    if (reading.outcome != services::strict::Outcome::refused)
        FUZZ_REQUIRE(line.find_first_not_of(" +-.0123456789EeDd") == std::string::npos);

    // A minus in front of an unsigned number negates it.
    const char lead = line[first];
    if (lead == '.' || (lead >= '0' && lead <= '9')) {
        const services::strict::Reading negated =
            services::strict::readNumber("-" + line.substr(first));
        FUZZ_REQUIRE(negated.outcome == reading.outcome);
        FUZZ_REQUIRE(negated.value == -reading.value);
    }

    // The lenient reader reads the whole of a line that is exactly one number.
    const float lenient = services::lenient::readNumber(line);
    if (reading.outcome == services::strict::Outcome::number) {
        FUZZ_REQUIRE(lenient == reading.value);
        FUZZ_REQUIRE(std::isfinite(reading.value));
    }
    // The reader's own rounding against the C library's (correctly rounded here, in the C
    // locale), the exponent's D read as E.
    if (reading.outcome == services::strict::Outcome::number) {
        std::string decimal = line;
        for (char& c : decimal)
            if (c == 'D' || c == 'd') c = 'e';
        const float library = std::strtof(decimal.c_str(), nullptr);
        FUZZ_REQUIRE(std::memcmp(&library, &reading.value, sizeof library) == 0);
    }
    if (reading.outcome == services::strict::Outcome::overflow)
        FUZZ_REQUIRE(std::fabs(lenient) == FLT_MAX);
    return 0;
}
