// The frame as the window shows it: palette indices turned into ARGB8888 and uploaded to a
// streaming texture, only when the frame has changed since the last upload.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/palette.h"

struct FrameUpload {
    std::uint64_t uploadedGeneration = ~std::uint64_t{0};
    Uint32 colours[16] = {};
    std::vector<Uint32> converted =
        std::vector<Uint32>(machine::screenWidth * machine::screenHeight);
};

inline void setUploadColours(FrameUpload& upload) {
    for (int i = 0; i < 16; ++i)
        upload.colours[i] = 0xFF000000u | Uint32(machine::palette[i].red) << 16 |
                            Uint32(machine::palette[i].green) << 8 | machine::palette[i].blue;
}

// Converts and uploads the frame of this generation unless it is the one uploaded last;
// returns whether it did.
inline bool uploadFrame(FrameUpload& upload, std::uint8_t* indices, std::uint64_t generation,
                        SDL_Texture* texture) {
    if (generation == upload.uploadedGeneration) return false;
    for (std::size_t i = 0; i < upload.converted.size(); ++i)
        upload.converted[i] = upload.colours[machine::loadPixel(&indices[i]) & 15];
    SDL_UpdateTexture(texture, nullptr, upload.converted.data(),
                      machine::screenWidth * int(sizeof(Uint32)));
    upload.uploadedGeneration = generation;
    return true;
}
