// Watches the X screen for a program's first frame, for scripts/measure.py: prints "ready" once
// connected, then reads the screen every millisecond until it shows a picture (mostly black with
// at least 100 pixels of a colour other than black and white) and prints, in microseconds of
// CLOCK_MONOTONIC, the start of the last look that did not show it and the end of the first that
// did, and the end of the first look at a black screen without a picture before it (0 if none).
//
//     first_frame_probe [TIMEOUT_SECONDS]
//
// Exit status 0 when the picture was seen, 1 on a timeout, 2 when the screen cannot be read.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as Python's time.monotonic

constexpr int width = 640, height = 480;

long long microseconds(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// The screen through shared memory: a look takes a tenth of a millisecond, not one.
struct ScreenReader {
    Display* display = nullptr;
    Window root = 0;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
};

bool openScreen(ScreenReader& screen) {
    screen.display = XOpenDisplay(nullptr);
    if (screen.display == nullptr || !XShmQueryExtension(screen.display)) return false;
    const int number = DefaultScreen(screen.display);
    screen.root = RootWindow(screen.display, number);
    screen.image = XShmCreateImage(screen.display, DefaultVisual(screen.display, number),
                                   unsigned(DefaultDepth(screen.display, number)), ZPixmap, nullptr,
                                   &screen.segment, width, height);
    if (screen.image == nullptr || screen.image->bits_per_pixel != 32) return false;
    screen.segment.shmid =
        shmget(IPC_PRIVATE, std::size_t(screen.image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (screen.segment.shmid < 0) return false;
    screen.segment.shmaddr = screen.image->data =
        static_cast<char*>(shmat(screen.segment.shmid, nullptr, 0));
    shmctl(screen.segment.shmid, IPC_RMID, nullptr);  // gone once both sides let go
    screen.segment.readOnly = False;
    return screen.segment.shmaddr != reinterpret_cast<char*>(-1) &&
           XShmAttach(screen.display, &screen.segment);
}

enum class Look { nothing, black, picture };

Look look(ScreenReader& screen) {
    if (!XShmGetImage(screen.display, screen.root, screen.image, 0, 0, AllPlanes))
        return Look::nothing;
    const XImage* image = screen.image;
    long black = 0, coloured = 0;
    // 32 bits a pixel at depth 24: red, green and blue in the low three bytes, either byte order.
    const std::uint32_t colourBits = image->byte_order == LSBFirst ? 0x00FFFFFF : 0xFFFFFF00;
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = row[x] & colourBits;
            if (rgb == 0)
                ++black;
            else if (rgb != colourBits)
                ++coloured;
        }
    }
    if (black <= long(width) * height / 2) return Look::nothing;
    return coloured >= 100 ? Look::picture : Look::black;
}

}  // namespace

int main(int argc, char** argv) {
    const double timeout = argc > 1 ? std::atof(argv[1]) : 10;
    ScreenReader screen;
    if (!openScreen(screen)) {
        std::fprintf(stderr, "first_frame_probe: cannot read the screen through MIT-SHM\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(timeout));
    Clock::time_point lastWithout = Clock::now();
    long long firstBlack = 0;
    for (Clock::time_point next = Clock::now(); Clock::now() < until;
         next += std::chrono::milliseconds(1)) {
        std::this_thread::sleep_until(next);
        const Clock::time_point started = Clock::now();
        const Look seen = look(screen);
        const Clock::time_point ended = Clock::now();
        if (seen == Look::picture) {
            std::printf("%lld %lld %lld\n", microseconds(lastWithout), microseconds(ended),
                        firstBlack);
            return 0;
        }
        if (seen == Look::black && firstBlack == 0) firstBlack = microseconds(ended);
        lastWithout = started;
        if (ended > next + std::chrono::milliseconds(1)) next = ended;  // no bursts to catch up
    }
    std::fprintf(stderr, "first_frame_probe: no picture within %g s\n", timeout);
    return 1;
}
