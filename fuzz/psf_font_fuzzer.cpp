// The PSF reader on any bytes: it refuses what is not a font and describes what is, without
// reading outside the data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "check.h"
#include "services/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    console::PsfFont font;
    std::string error;
    const bool ok = console::readPsfFont(std::span(data, size), font, error);
    if (!ok) {
        FUZZ_REQUIRE(!error.empty());
        return 0;
    }
    FUZZ_REQUIRE(font.glyphWidth >= 1 && font.glyphWidth <= 64);
    FUZZ_REQUIRE(font.glyphHeight >= 1 && font.glyphHeight <= 255);
    FUZZ_REQUIRE(font.bytesPerGlyph == (font.glyphWidth + 7) / 8 * font.glyphHeight);
    FUZZ_REQUIRE(font.glyphCount() >= 1);
    FUZZ_REQUIRE(font.glyphs.size() == std::size_t(font.glyphCount()) * font.bytesPerGlyph);
    FUZZ_REQUIRE(font.glyphs.size() <= size);
    const bool psf1 = data[0] == 0x36;
    for (const auto& [codePoint, glyph] : font.glyphOfCodePoint) {
        FUZZ_REQUIRE(glyph >= 0 && glyph < font.glyphCount());
        // UTF-8 encodes Unicode scalar values only (PSF1 tables are 16-bit values).
        if (!psf1)
            FUZZ_REQUIRE(codePoint <= 0x10FFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF));
    }
    // Cut one byte short of its last glyph, the same data is no font.
    const std::size_t glyphsStart =
        psf1 ? 4
             : std::size_t(data[8] | data[9] << 8 | data[10] << 16 | std::uint32_t(data[11]) << 24);
    console::PsfFont cut;
    FUZZ_REQUIRE(
        !console::readPsfFont(std::span(data, glyphsStart + font.glyphs.size() - 1), cut, error));
    return 0;
}
