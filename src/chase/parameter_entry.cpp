#include "chase/chase.h"

void enterParameters() {}
