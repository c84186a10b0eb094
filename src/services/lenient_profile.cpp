#include "services/lenient_profile.h"

#include "services/profile.h"
#include "services/program_end.h"

namespace services {

void lenient::breakKey() {
    endProgram();
}

const Profile lenientProfile = {
    .name = "lenient",
    .secondsSinceMidnight = lenient::secondsSinceMidnight,
    // Never used: every image seeds the generator before its first draw.
    .randomStart = 0,
    .seedRandom = lenient::seedRandom,
    .randomUnit = lenient::randomUnit,
    .clockTicksForSeconds = lenient::clockTicksForSeconds,
    .inputNumber = lenient::inputNumber,
    .toneParts = lenient::toneParts,
    .isReturnPoint = lenient::isReturnPoint,
    .breakKey = lenient::breakKey,
};

}  // namespace services
