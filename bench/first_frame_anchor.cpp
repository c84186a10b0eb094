// The first frame's anchor for scripts/measure.py --first-frame: a minimal SDL program that opens
// what Velmora opens, the sound device (48000 Hz, mono, 16 bits, silent) and a resizable
// 640 x 480 window drawn through its surface, and shows one frame, black with a block of red that
// first_frame_probe sees as a picture. ESC, closing the window or SIGTERM ends it.
#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

void silence(void* /*unused*/, Uint8* stream, int bytes) {
    std::memset(stream, 0, std::size_t(bytes));
}

}  // namespace

int main(int, char**) {
    constexpr int width = 640, height = 480;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "first_frame_anchor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 480;
    wanted.callback = silence;
    // Without a device the window still opens, as Velmora's does.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device != 0) SDL_PauseAudioDevice(device, 0);
    SDL_Window* window = SDL_CreateWindow("first frame anchor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        std::fprintf(stderr, "first_frame_anchor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const SDL_Rect block{40, 40, 200, 100};
    SDL_FillRect(surface, &block, SDL_MapRGB(surface->format, 170, 0, 0));
    SDL_UpdateWindowSurface(window);
    for (SDL_Event event; SDL_WaitEvent(&event) != 0;) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
            break;
    }
    SDL_Quit();
    return 0;
}
