// The 8 × 16 text glyphs, read from the embedded PSF console font.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace console {

struct PsfFont {
    int glyphWidth = 0;
    int glyphHeight = 0;
    int bytesPerGlyph = 0;
    std::vector<std::uint8_t> glyphs;          // glyph after glyph, rows of (width + 7) / 8 bytes
    std::map<char32_t, int> glyphOfCodePoint;  // empty when the font has no Unicode table
    int glyphCount() const { return bytesPerGlyph == 0 ? 0 : int(glyphs.size()) / bytesPerGlyph; }
};

// Reads a PSF1 or PSF2 font. On failure returns false and says why in error.
bool readPsfFont(std::span<const std::uint8_t> data, PsfFont& font, std::string& error);

// The 16 rows of the glyph for a character of code page 437 (printable ASCII in practice).
const std::uint8_t* glyphFor(unsigned char character);

}  // namespace console
