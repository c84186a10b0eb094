// The conversion of what the screen service marked, after every kind of drawing: the
// destination must show the whole frame each time, so that a mark too small (or one that a
// conversion of fewer bytes relies on) leaves a pixel unconverted and fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/changed_rows.h"
#include "platform/sdl/frame_conversion.h"
#include "platform/virtual/virtual_machine.h"
#include "services/screen.h"

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;
constexpr int pitch = width * 4 + 64;  // wider than a row, as a surface may be

struct Destination {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t(pitch) * height, 0xEE);
    ConversionTarget target() { return {pixels.data(), pitch}; }
};

class FrameUploadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setUploadColours(upload);
        console::openScreen();
        uploadWholeFrame(upload, machine::framebuffer(), virtual_machine::changedRows(),
                         destination.target());
    }
    void uploadMarked(Destination& into) {
        int first = 0, last = 0;
        uploadFrame(upload, machine::framebuffer(), virtual_machine::changedRows(), into.target(),
                    first, last);
    }
    // The first pixel the destination shows wrongly, or "" where it shows the frame.
    std::string wrongPixel(const Destination& into) const {
        const std::uint8_t* frame = machine::framebuffer();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Uint32 shown;
                std::memcpy(&shown, &into.pixels[std::size_t(y * pitch + 4 * x)], 4);
                if (shown != upload.colours[frame[y * width + x]])
                    return std::to_string(x) + "," + std::to_string(y);
            }
        return "";
    }
    FrameUpload upload;
    Destination destination;
};

// Rings of long lines round the whole screen, each a line group, and short lines between.
void drawImage(std::uint32_t seed) {
    const auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        return float(seed >> 8) / float(1 << 24);
    };
    for (int ring = 0; ring < 20; ++ring) {
        const console::LineGroup group;
        float x = next() * width, y = next() * height;
        for (int line = 0; line < 12; ++line) {
            const float toX = next() * (width + 40) - 20, toY = next() * (height + 40) - 20;
            console::drawLine(x, y, toX, toY, 1 + ring % 15);
            console::drawLine(toX, toY, toX + next() * 20 - 10, toY + next() * 20 - 10, 14);
            x = toX;
            y = toY;
        }
    }
}

TEST_F(FrameUploadTest, EveryKindOfDrawingIsConvertedWhereItChangedTheFrame) {
    struct Step {
        const char* name;
        void (*draw)();
    };
    // clang-format off
    const Step steps[] = {
        {"an image", [] { drawImage(1); }},
        {"a clear after an image", [] { console::clearScreen(); }},
        {"a line in a cleared frame's far columns",
         [] { console::drawLine(636, 2, 639, 477, 12); }},
        {"an image, a clear and a short line far from the image", [] {
             drawImage(2);
             console::clearScreen();
             console::drawLine(3, 470, 9, 475, 9);
         }},
        {"two images without a clear between", [] { drawImage(3); drawImage(4); }},
        {"a clear, then lines crossing every band steeply and shallowly", [] {
             console::clearScreen();
             console::drawLine(0, 0, 639, 479, 5);
             console::drawLine(639, 1, 0, 478, 6);
             console::drawLine(300, 0, 340, 479, 7);
             console::drawLine(0, 200, 639, 233, 8);
         }},
        {"text at the right edge", [] {
             console::locate(29, 77);
             console::printText("abcd");
         }},
        {"a scroll", [] {
             for (int i = 0; i < 31; ++i) console::printLine("a line of text, scrolled up");
         }},
        {"a point in a corner", [] { console::plotPoint(639.4f, 0.2f, 15); }},
    };
    // clang-format on
    for (const Step& step : steps) {
        step.draw();
        uploadMarked(destination);
        EXPECT_EQ(wrongPixel(destination), "") << "after " << step.name;
    }
}

TEST_F(FrameUploadTest, ANewDestinationIsWrittenWholeThenByItsMarks) {
    drawImage(5);
    uploadMarked(destination);
    Destination other;  // a new surface, as after a resize: nothing in it is known
    uploadWholeFrame(upload, machine::framebuffer(), virtual_machine::changedRows(),
                     other.target());
    EXPECT_EQ(wrongPixel(other), "") << "after a whole frame into a new destination";
    console::clearScreen();
    console::drawLine(600, 10, 630, 400, 3);
    uploadMarked(other);
    EXPECT_EQ(wrongPixel(other), "") << "after a clear and a line into the new destination";
    // The first destination missed that clear: written whole again, it shows the frame.
    uploadWholeFrame(upload, machine::framebuffer(), virtual_machine::changedRows(),
                     destination.target());
    EXPECT_EQ(wrongPixel(destination), "") << "after a whole frame into the old destination";
}

}  // namespace
