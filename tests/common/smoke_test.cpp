/*
 * Schedules the script's end, runs the image loop to it, then checks pixels.
 */
#include <gtest/gtest.h>

#include "program_runner.h"

TEST(Smoke, ImagesAppear) {
    freshProgram();
    virtual_machine::endScriptAt(3);
    EXPECT_EQ(runImageLoop().end, RunEnd::scriptEnded);
    EXPECT_GT(countPixels(12), 0);
}
