// The first image of a run at noon, against reference screens and ring coordinates that were
// made independently of this code.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "program_runner.h"
#include "services/clock_random.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

// The reference data are named by profile: the edition plays no part in an image.
std::string profileName() {
    return std::string(programUnderTest().parts.profile->name);
}

std::string readReferenceScreen() {
    std::ifstream file(std::string(VELMORA_TEST_DATA) + "/chase-noon-" + profileName() + ".pgm",
                       std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    // The header read stops right behind the maximum, so one whitespace byte must be dropped, or
    // each pixel would be shifted by one place.
    file.get();
    EXPECT_EQ(magic, "P5");
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // Sized before the read, so that the caller can still index 307200 pixels when the file is
    // missing or short.
    std::string pixels(640 * 480, '\0');
    file.read(pixels.data(), std::streamsize(pixels.size()));
    EXPECT_TRUE(file.good());
    return pixels;
}

// "start ring: (x, y) ..." and "final ring: ..." of this profile, as exact singles.
std::vector<float> readReferenceRing(const std::string& which) {
    std::ifstream file(std::string(VELMORA_TEST_DATA) + "/chase-noon-rings.txt");
    std::string line;
    bool inProfile = false;
    while (std::getline(file, line)) {
        // Each heading turns the section on or off, so a ring of the same name under another
        // profile is passed over.
        if (line.rfind("## ", 0) == 0) inProfile = line == "## " + profileName();
        if (!inProfile || line.rfind(which + ":", 0) != 0) continue;
        std::vector<float> values;
        for (char& c : line)
            if (c == '(' || c == ')' || c == ',') c = ' ';
        // For "start ring" the numbers begin at index 11, behind the ten letters and the colon.
        std::istringstream fields(line.substr(which.size() + 1));
        std::string field;
        while (fields >> field)
            values.push_back(std::strtof(field.c_str(), nullptr));
        return values;
    }
    // A missing profile or ring gives an empty vector, which the caller's size check turns into a
    // failure.
    return {};
}

void runFirstImageAtNoon() {
    freshProgram(43200);
    const RunResult result = runRoutine([] {
        openScreen();
        startDefaults();
        setTextColour(15);
        // The seed comes from the clock, set to 43200 s = 12 × 3600, so the random sequence is the
        // same in each run. It must be set before runChase draws from it.
        seedRandom(secondsSinceMidnight());
        runChase();
    });
    ASSERT_EQ(result.end, RunEnd::scriptEnded);
}

}  // namespace

TESTS_OF_EVERY_PROGRAM(ReferenceImage);

TEST_P(ReferenceImage, NoonRingsMatchExactly) {
    runFirstImageAtNoon();
    const std::vector<float> start = readReferenceRing("start ring");
    const std::vector<float> final = readReferenceRing("final ring");
    // Ten points with x and y each; the loop below indexes without any further check.
    ASSERT_EQ(start.size(), 20u);
    ASSERT_EQ(final.size(), 20u);
    // The program's arrays count from 1, the reference pairs from 0: point 3 is at indices 4 and
    // 5.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(state.startRingX[i], start[2 * (i - 1)]) << "start x of point " << i;
        EXPECT_EQ(state.startRingY[i], start[2 * (i - 1) + 1]) << "start y of point " << i;
        EXPECT_EQ(state.ringX[i], final[2 * (i - 1)]) << "final x of point " << i;
        EXPECT_EQ(state.ringY[i], final[2 * (i - 1) + 1]) << "final y of point " << i;
    }
}

TEST_P(ReferenceImage, NoonScreenMatchesPixelForPixel) {
    runFirstImageAtNoon();
    const std::string expected = readReferenceScreen();
    const std::string actual = screenSnapshot();
    int differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i]) {
            // Only the first five differences are spelled out, but all are counted. Index 1290 is
            // pixel (10, 2).
            if (differing < 5)
                ADD_FAILURE() << "pixel (" << i % 640 << ", " << i / 640 << ") is "
                              << int(actual[i]) << ", expected " << int(expected[i]);
            ++differing;
        }
    EXPECT_EQ(differing, 0);
}
