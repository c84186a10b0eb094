// The idle anchor for scripts/measure.py: a minimal SDL program with Velmora's window (640 x 480,
// SDL's software renderer, a streaming ARGB8888 texture) that shows a prompt whose cursor blinks
// twice a second, sleeping in SDL_WaitEventTimeout in between. ESC or closing the window ends it.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int, char**) {
    constexpr int width = 640, height = 480;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "blinking_prompt: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("blinking prompt", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Renderer* renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    SDL_Texture* texture = renderer != nullptr
                               ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STREAMING, width, height)
                               : nullptr;
    if (texture == nullptr) {
        std::fprintf(stderr, "blinking_prompt: %s\n", SDL_GetError());
        return 1;
    }
    // A white prompt on the first text row; the cursor is the cell after it.
    std::vector<std::uint32_t> frame(std::size_t(width) * height, 0xFF000000u);
    for (int y = 2; y < 14; ++y)
        for (int x = 0; x < 80; x += 2)
            frame[std::size_t(y) * width + x] = 0xFFFFFFFFu;
    SDL_UpdateTexture(texture, nullptr, frame.data(), width * 4);
    bool cursorOn = false;
    Uint32 nextBlink = SDL_GetTicks();
    for (;;) {
        const Uint32 now = SDL_GetTicks();
        if (int(nextBlink - now) <= 0) {
            cursorOn = !cursorOn;
            for (int y = 14; y < 16; ++y)
                for (int x = 80; x < 88; ++x)
                    frame[std::size_t(y) * width + x] = cursorOn ? 0xFFFFFFFFu : 0xFF000000u;
            const SDL_Rect row{0, 0, width, 16};
            SDL_UpdateTexture(texture, &row, frame.data(), width * 4);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            nextBlink = now + 500;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, int(nextBlink - SDL_GetTicks())) == 0) continue;
        if (event.type == SDL_QUIT ||
            (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
            break;
    }
    SDL_Quit();
    return 0;
}
