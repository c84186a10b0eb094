/*
 * Turns the bytes of a PSF console font into bitmaps and serves the 16 rows of a character to text
 * drawing. The header decides between PSF1 and PSF2, the bitmaps are copied out, and what follows
 * them goes to the matching Unicode table reader, which fills the map from code point to glyph. On
 * the first request for a character the embedded font takes this path once and is flattened into a
 * fixed table of 256 characters; later requests only index that table. Parsing errors travel back
 * as text, and for the embedded font they end in machine::fail.
 */
#include "services/font.h"

#include <cstddef>

#include "platform/machine.h"

extern const std::uint8_t embeddedFontData[];
extern const std::size_t embeddedFontSize;

namespace console {

namespace {

// Does no bounds check: the caller must know that at + 4 bytes exist. Each byte is widened before
// its shift, so a top byte of 0x80 or more does not overflow a signed int. The bytes 72 B5 4A 86
// read as 0x864AB572.
std::uint32_t readLittleEndian32(std::span<const std::uint8_t> data, std::size_t at) {
    return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
           std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
}

// PSF1 Unicode table: per glyph, 16-bit code points up to 0xFFFF; 0xFFFE starts sequences,
// which name combinations and are skipped.
bool readPsf1Table(std::span<const std::uint8_t> table, PsfFont& font, std::string& error) {
    std::size_t at = 0;
    // The count comes from the size of font.glyphs, so the bitmaps must be in place before the
    // table is read.
    for (int glyph = 0; glyph < font.glyphCount(); ++glyph) {
        bool inSequence = false;
        for (;;) {
            if (at + 2 > table.size()) {
                error = "Unicode table ends early";
                return false;
            }
            const char32_t value = table[at] | table[at + 1] << 8;
            at += 2;
            if (value == 0xFFFF) break;
            // Once a sequence has begun, the rest of this glyph's entries are passed over up to
            // 0xFFFF. A code point listed twice keeps its first glyph, since emplace does not
            // overwrite.
            if (value == 0xFFFE)
                inSequence = true;
            else if (!inSequence)
                font.glyphOfCodePoint.emplace(value, glyph);
        }
    }
    return true;
}

// PSF2 Unicode table: per glyph, UTF-8 code points ended by 0xFF; 0xFE starts sequences.
bool readPsf2Table(std::span<const std::uint8_t> table, PsfFont& font, std::string& error) {
    std::size_t at = 0;
    for (int glyph = 0; glyph < font.glyphCount(); ++glyph) {
        bool inSequence = false;
        for (;;) {
            if (at >= table.size()) {
                error = "Unicode table ends early";
                return false;
            }
            const std::uint8_t lead = table[at];
            // Neither 0xFF nor 0xFE can occur in UTF-8, so both markers are tested before the byte
            // is taken as a lead.
            if (lead == 0xFF) {
                ++at;
                break;
            }
            if (lead == 0xFE) {
                inSequence = true;
                ++at;
                continue;
            }
            // The high bits of the lead give the length; 0 marks a byte that cannot start a
            // character, such as a stray 0x80.
            int length = lead < 0x80             ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
            if (length == 0 || at + length > table.size()) {
                error = "bad UTF-8 in the Unicode table";
                return false;
            }
            // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
            // 4. E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
            char32_t value = length == 1 ? lead : lead & (0x7F >> length);
            for (int i = 1; i < length; ++i) {
                const std::uint8_t next = table[at + i];
                if ((next & 0xC0) != 0x80) {
                    error = "bad UTF-8 in the Unicode table";
                    return false;
                }
                value = value << 6 | (next & 0x3F);
            }
            // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
            constexpr char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
            if (value < smallest[length] || value > 0x10FFFF ||
                (value >= 0xD800 && value <= 0xDFFF)) {
                error = "bad UTF-8 in the Unicode table";
                return false;
            }
            at += length;
            if (!inSequence) font.glyphOfCodePoint.emplace(value, glyph);
        }
    }
    return true;
}

}  // namespace

// The font is reset first and filled along the way, so after a failure it may be partly set and
// must not be used.
bool readPsfFont(std::span<const std::uint8_t> data, PsfFont& font, std::string& error) {
    font = PsfFont{};
    std::size_t glyphsStart = 0;
    std::size_t glyphCount = 0;
    bool hasTable = false;
    bool psf1 = false;
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        psf1 = true;
        const std::uint8_t mode = data[2];
        glyphsStart = 4;
        glyphCount = (mode & 0x01) != 0 ? 512 : 256;
        hasTable = (mode & 0x06) != 0;
        font.glyphWidth = 8;
        // Rows are 8 pixels wide, one byte each, so the height is also the size of a glyph.
        font.glyphHeight = data[3];
        font.bytesPerGlyph = data[3];
    } else if (data.size() >= 32 && readLittleEndian32(data, 0) == 0x864AB572) {
        const std::uint32_t headerSize = readLittleEndian32(data, 8);
        const std::uint32_t flags = readLittleEndian32(data, 12);
        const std::uint32_t count = readLittleEndian32(data, 16);
        const std::uint32_t bytesPerGlyph = readLittleEndian32(data, 20);
        const std::uint32_t height = readLittleEndian32(data, 24);
        const std::uint32_t width = readLittleEndian32(data, 28);
        // These limits also bound the arithmetic below: at most 65536 glyphs of 512 bytes,
        // 33554432 in all, which fits an int. A 12 x 24 glyph needs 2 bytes a row, 48 in total.
        if (headerSize < 32 || width == 0 || width > 64 || height == 0 || height > 64 ||
            count == 0 || count > 65536 || bytesPerGlyph != (width + 7) / 8 * height) {
            error = "PSF2 header is not valid";
            return false;
        }
        glyphsStart = headerSize;
        glyphCount = count;
        hasTable = (flags & 1) != 0;
        font.glyphWidth = int(width);
        font.glyphHeight = int(height);
        font.bytesPerGlyph = int(bytesPerGlyph);
    } else {
        error = "not a PSF font";
        return false;
    }
    // Only a PSF1 height of 0 gets here; the PSF2 limits have already ruled it out.
    if (font.bytesPerGlyph == 0) {
        error = "glyphs have no rows";
        return false;
    }
    const std::size_t glyphBytes = glyphCount * std::size_t(font.bytesPerGlyph);
    // Checking the start first keeps the unsigned subtraction from wrapping, and subtracting
    // avoids a sum that could overflow.
    if (glyphsStart > data.size() || data.size() - glyphsStart < glyphBytes) {
        error = "font ends inside its glyphs";
        return false;
    }
    font.glyphs.assign(data.begin() + std::ptrdiff_t(glyphsStart),
                       data.begin() + std::ptrdiff_t(glyphsStart + glyphBytes));
    if (!hasTable) return true;
    const auto table = data.subspan(glyphsStart + glyphBytes);
    return psf1 ? readPsf1Table(table, font, error) : readPsf2Table(table, font, error);
}

namespace {

struct Glyphs {
    std::uint8_t rows[256][16];
};

Glyphs loadGlyphs() {
    PsfFont font;
    std::string error;
    if (!readPsfFont({embeddedFontData, embeddedFontSize}, font, error))
        machine::fail("the embedded console font: " + error);
    // The row table and the offsets of 16 bytes a glyph below hold for this size only.
    if (font.glyphWidth != 8 || font.glyphHeight != 16)
        machine::fail("the embedded console font is not 8 x 16");
    // Code page 437 to Unicode for the characters the program prints; the rest use the
    // font's glyph of the same number.
    Glyphs glyphs{};
    for (int character = 0; character < 256; ++character) {
        // A character beyond the font's last glyph shows glyph 0, which exists because a font that
        // was read has at least one.
        int glyph = character < font.glyphCount() ? character : 0;
        // Printable ASCII goes through the Unicode map, as a font may order its glyphs
        // differently; without a map entry the glyph of the same number stays.
        if (character >= 0x20 && character < 0x7F) {
            const auto found = font.glyphOfCodePoint.find(char32_t(character));
            if (found != font.glyphOfCodePoint.end()) glyph = found->second;
        }
        const std::uint8_t* source = &font.glyphs[std::size_t(glyph) * 16];
        std::copy(source, source + 16, glyphs.rows[character]);
    }
    return glyphs;
}

}  // namespace

const std::uint8_t* glyphFor(unsigned char character) {
    // Built during the first call and kept until the program ends, so the returned pointers stay
    // valid.
    static const Glyphs glyphs = loadGlyphs();
    return glyphs.rows[character];
}

}  // namespace console
