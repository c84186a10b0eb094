#include "platform/sdl/sdl_screenshot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/palette.h"
#include "platform/sdl/sdl_system.h"

namespace {

namespace fs = std::filesystem;

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;

// The user's pictures folder, else the working folder.
fs::path folderForPictures() {
    const fs::path pictures = picturesFolder();
    std::error_code error;
    return !pictures.empty() && fs::is_directory(pictures, error) ? pictures : fs::current_path();
}

// velmora-YYYYMMDD-HHMMSS.png; a second one in the same second gets -2, -3 and so on.
fs::path freeName(const fs::path& folder) {
    const std::tm local = localTime(std::time(nullptr));
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "velmora-%Y%m%d-%H%M%S", &local);
    fs::path path = folder / (std::string(stamp) + ".png");
    std::error_code error;
    for (int n = 2; fs::exists(path, error); ++n)
        path = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    return path;
}

void removeFile(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
}

// libpng's own handlers print on standard error; ours only stop the encoding.
[[noreturn]] void encodingFailed(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}
void encodingWarning(png_structp /*png*/, png_const_charp /*message*/) {}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// The picture as PNG bytes, made in memory: writing the file is then ours alone, and a failed
// write knows why. False when libpng cannot make them.
bool encodePng(const std::uint8_t* indices, std::vector<std::uint8_t>& bytes) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, encodingFailed, encodingWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (int n = 0; n < 16; ++n)
        colours[n] = {machine::palette[n].red, machine::palette[n].green, machine::palette[n].blue};
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    png_set_packing(png);  // one index a byte in, two a byte in the file
    png_byte row[width];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[x] = indices[y * width + x] & 15;
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// An empty string when written, else why not; a file that could not be written whole is
// removed.
std::string writeNewFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = createNewFile(path);
    if (file == nullptr) return std::strerror(errno);
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int writeError = written ? 0 : errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return {};
    const int error = writeError != 0 ? writeError : errno;
    removeFile(path);
    return std::strerror(error);
}

}  // namespace

void saveScreenshot(const std::uint8_t* frame) {
    fs::path path;
    std::string failure;
    try {
        std::vector<std::uint8_t> shot(width * height);
        for (int i = 0; i < width * height; ++i)
            shot[i] = machine::loadPixel(&frame[i]);
        path = freeName(folderForPictures());
        std::vector<std::uint8_t> png;
        failure = encodePng(shot.data(), png) ? writeNewFile(path, png) : "the PNG encoder failed";
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // In UTF-8 on every system: Windows' own paths are wide strings.
    const std::u8string name = path.u8string();
    const char* shown = reinterpret_cast<const char*>(name.c_str());
    if (failure.empty())
        std::fprintf(stderr, "velmora: saved the screen as %s\n", shown);
    else
        std::fprintf(stderr, "velmora: cannot save the screen as %s: %s\n", shown, failure.c_str());
}
