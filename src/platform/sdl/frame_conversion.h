// The frame as the window shows it: the rows of palette indices written since the last upload,
// turned into ARGB8888 (or the same bytes as XRGB8888) in a surface of the screen's size.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "platform/changed_rows.h"
#include "platform/machine.h"
#include "platform/palette.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

struct FrameUpload {
    Uint32 colours[16] = {};
};

inline void setUploadColours(FrameUpload& upload) {
    for (int i = 0; i < 16; ++i)
        upload.colours[i] = 0xFF000000u | Uint32(machine::palette[i].red) << 16 |
                            Uint32(machine::palette[i].green) << 8 | machine::palette[i].blue;
}

namespace frame_conversion {

inline void convertRowsScalar(const Uint32* colours, const std::uint8_t* indices, int rows,
                              std::uint8_t* out, int pitch) {
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* from = indices + y * machine::screenWidth;
        auto* to = reinterpret_cast<Uint32*>(out + y * pitch);
        for (int x = 0; x < machine::screenWidth; x += 8) {
            const std::uint64_t eight = machine::loadPixels8(from + x);
            for (int i = 0; i < 8; ++i)
                to[x + i] = colours[(eight >> (8 * i)) & 15];
        }
    }
}

#if defined(__x86_64__)
// The blue, green and red bytes of the 16 colours, one table a channel, for byte lookups.
inline void channelTables(const Uint32* colours, std::uint8_t (&channel)[3][16]) {
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            channel[c][i] = std::uint8_t(colours[i] >> (8 * c));
}

// Sixteen pixels a step: each colour channel is a 16-entry byte table, looked up with pshufb.
__attribute__((target("ssse3"))) inline void convertRowsSsse3(const Uint32* colours,
                                                              const std::uint8_t* indices, int rows,
                                                              std::uint8_t* out, int pitch) {
    alignas(16) std::uint8_t channel[3][16];
    channelTables(colours, channel);
    const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i*>(channel[0]));
    const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i*>(channel[1]));
    const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i*>(channel[2]));
    const __m128i alpha = _mm_set1_epi8(char(0xFF));
    const __m128i low4 = _mm_set1_epi8(15);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* from = indices + y * machine::screenWidth;
        std::uint8_t* to = out + y * pitch;
        for (int x = 0; x < machine::screenWidth; x += 16) {
            const __m128i index =
                _mm_and_si128(_mm_set_epi64x(std::int64_t(machine::loadPixels8(from + x + 8)),
                                             std::int64_t(machine::loadPixels8(from + x))),
                              low4);
            const __m128i b = _mm_shuffle_epi8(blue, index);
            const __m128i g = _mm_shuffle_epi8(green, index);
            const __m128i r = _mm_shuffle_epi8(red, index);
            const __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
            const __m128i raLow = _mm_unpacklo_epi8(r, alpha), raHigh = _mm_unpackhi_epi8(r, alpha);
            auto* pixels = reinterpret_cast<__m128i*>(to + 4 * x);
            _mm_storeu_si128(pixels + 0, _mm_unpacklo_epi16(bgLow, raLow));
            _mm_storeu_si128(pixels + 1, _mm_unpackhi_epi16(bgLow, raLow));
            _mm_storeu_si128(pixels + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
            _mm_storeu_si128(pixels + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
        }
    }
}
// The same with 32 pixels a step: each 128-bit lane converts 16, put back in order at the end.
__attribute__((target("avx2"))) inline void convertRowsAvx2(const Uint32* colours,
                                                            const std::uint8_t* indices, int rows,
                                                            std::uint8_t* out, int pitch) {
    alignas(16) std::uint8_t channel[3][16];
    channelTables(colours, channel);
    const __m256i blue =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(channel[0])));
    const __m256i green =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(channel[1])));
    const __m256i red =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(channel[2])));
    const __m256i alpha = _mm256_set1_epi8(char(0xFF));
    const __m256i low4 = _mm256_set1_epi8(15);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* from = indices + y * machine::screenWidth;
        std::uint8_t* to = out + y * pitch;
        for (int x = 0; x < machine::screenWidth; x += 32) {
            const __m256i index = _mm256_and_si256(
                _mm256_set_epi64x(std::int64_t(machine::loadPixels8(from + x + 24)),
                                  std::int64_t(machine::loadPixels8(from + x + 16)),
                                  std::int64_t(machine::loadPixels8(from + x + 8)),
                                  std::int64_t(machine::loadPixels8(from + x))),
                low4);
            const __m256i b = _mm256_shuffle_epi8(blue, index);
            const __m256i g = _mm256_shuffle_epi8(green, index);
            const __m256i r = _mm256_shuffle_epi8(red, index);
            const __m256i bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
            const __m256i raLow = _mm256_unpacklo_epi8(r, alpha);
            const __m256i raHigh = _mm256_unpackhi_epi8(r, alpha);
            // Lane 0 holds pixels 0-15, lane 1 pixels 16-31.
            const __m256i p0 = _mm256_unpacklo_epi16(bgLow, raLow);    // 0-3, 16-19
            const __m256i p1 = _mm256_unpackhi_epi16(bgLow, raLow);    // 4-7, 20-23
            const __m256i p2 = _mm256_unpacklo_epi16(bgHigh, raHigh);  // 8-11, 24-27
            const __m256i p3 = _mm256_unpackhi_epi16(bgHigh, raHigh);  // 12-15, 28-31
            auto* pixels = reinterpret_cast<__m256i*>(to + 4 * x);
            _mm256_storeu_si256(pixels + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
            _mm256_storeu_si256(pixels + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
            _mm256_storeu_si256(pixels + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
            _mm256_storeu_si256(pixels + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
        }
    }
}
// Sixteen pixels a step, each index choosing one of the 16 colours of a register with vpermd.
// (GCC 12 takes the undefined vectors inside its AVX-512 intrinsics for uninitialised values.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
__attribute__((target("avx512f"))) inline void convertRowsAvx512(const Uint32* colours,
                                                                 const std::uint8_t* indices,
                                                                 int rows, std::uint8_t* out,
                                                                 int pitch) {
    const __m512i table = _mm512_loadu_si512(colours);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* from = indices + y * machine::screenWidth;
        std::uint8_t* to = out + y * pitch;
        for (int x = 0; x < machine::screenWidth; x += 16) {
            const __m128i index = _mm_set_epi64x(std::int64_t(machine::loadPixels8(from + x + 8)),
                                                 std::int64_t(machine::loadPixels8(from + x)));
            // vpermd reads the low four bits of each index alone.
            _mm512_storeu_si512(to + 4 * x,
                                _mm512_permutexvar_epi32(_mm512_cvtepu8_epi32(index), table));
        }
    }
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Rows of palette indices into ARGB8888 rows pitch bytes apart.
inline void convertRows(const Uint32* colours, const std::uint8_t* indices, int rows,
                        std::uint8_t* out, int pitch) {
#if defined(__x86_64__)
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (avx512) return convertRowsAvx512(colours, indices, rows, out, pitch);
    if (avx2) return convertRowsAvx2(colours, indices, rows, out, pitch);
    if (ssse3) return convertRowsSsse3(colours, indices, rows, out, pitch);
#endif
    convertRowsScalar(colours, indices, rows, out, pitch);
}

}  // namespace frame_conversion

// Where converted rows go: 640 × 480 pixels of 32 bits, rows pitch bytes apart.
struct ConversionTarget {
    std::uint8_t* pixels;
    int pitch;
};

// Converts the rows marked since the last upload, from the first to the last marked, into the
// target; returns whether any was, and which.
inline bool uploadFrame(const FrameUpload& upload, const std::uint8_t* indices,
                        ChangedRows& changed, ConversionTarget into, int& first, int& last) {
    if (!changed.take(first, last)) return false;
    frame_conversion::convertRows(upload.colours, indices + first * machine::screenWidth,
                                  last - first + 1, into.pixels + first * into.pitch, into.pitch);
    return true;
}
// Every row, and the marks taken: for a window shown anew.
inline void uploadWholeFrame(const FrameUpload& upload, const std::uint8_t* indices,
                             ChangedRows& changed, ConversionTarget into) {
    int first = 0, last = 0;
    changed.take(first, last);
    frame_conversion::convertRows(upload.colours, indices, machine::screenHeight, into.pixels,
                                  into.pitch);
}

// Where the window converts a frame to: straight into its own surface where that shows the
// picture at one pixel a pixel in the frame surface's format, so that nothing is copied after
// (a whole frame 23 instead of 56 us, present_bench), else into the frame surface, which is then
// scaled into the window's.
struct WindowTarget {
    ConversionTarget into;
    bool straight;
};
inline WindowTarget windowTarget(SDL_Surface* frame, SDL_Surface* shown, const SDL_Rect& picture) {
    if (picture.w == machine::screenWidth && picture.h == machine::screenHeight &&
        shown->format->format == frame->format->format)
        return {
            {static_cast<std::uint8_t*>(shown->pixels) + picture.y * shown->pitch + picture.x * 4,
             shown->pitch},
            true};
    return {{static_cast<std::uint8_t*>(frame->pixels), frame->pitch}, false};
}

// The same into a surface of the screen's size (32 bits a pixel, not RLE).
inline bool uploadFrame(const FrameUpload& upload, const std::uint8_t* indices,
                        ChangedRows& changed, SDL_Surface* frame, int& first, int& last) {
    return uploadFrame(upload, indices, changed,
                       ConversionTarget{static_cast<std::uint8_t*>(frame->pixels), frame->pitch},
                       first, last);
}
