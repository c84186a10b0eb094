#include "services/strict_profile.h"

#include "services/profile.h"
#include "services/program_end.h"
#include "services/screen.h"

namespace services {

void strict::breakKey() {
    console::printText("*Break*");
    endProgram();
}

const Profile strictProfile = {
    .name = "strict",
    .secondsSinceMidnight = strict::secondsSinceMidnight,
    .randomStart = 0x050000,
    .seedRandom = strict::seedRandom,
    .randomUnit = strict::randomUnit,
    .clockTicksForSeconds = strict::clockTicksForSeconds,
    .inputNumber = strict::inputNumber,
    .toneParts = strict::toneParts,
    .isReturnPoint = strict::isReturnPoint,
    .breakKey = strict::breakKey,
};

}  // namespace services
