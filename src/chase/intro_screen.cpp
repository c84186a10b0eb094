#include "chase/chase.h"
#include "services/screen.h"

void showIntroScreen() {
    openScreen();
}
