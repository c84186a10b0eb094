#include "platform/sdl/sdl_screenshot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/palette.h"

namespace {

namespace fs = std::filesystem;

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// XDG_PICTURES_DIR from the user-dirs file: a line XDG_PICTURES_DIR="$HOME/Pictures".
std::string picturesFromUserDirs(const std::string& home) {
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=";
    for (std::string line; std::getline(file, line);) {
        if (!line.starts_with(key)) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        return value;
    }
    return {};
}

fs::path picturesFolder() {
    const std::string home = environment("HOME");
    for (const fs::path& candidate :
         {fs::path(environment("XDG_PICTURES_DIR")), fs::path(picturesFromUserDirs(home)),
          home.empty() ? fs::path() : fs::path(home) / "Pictures"})
        if (isFolder(candidate)) return candidate;
    return fs::current_path();
}

// velmora-YYYYMMDD-HHMMSS.png; a second one in the same second gets -2, -3 and so on.
fs::path freeName(const fs::path& folder) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "velmora-%Y%m%d-%H%M%S", &local);
    fs::path path = folder / (std::string(stamp) + ".png");
    std::error_code error;
    for (int n = 2; fs::exists(path, error); ++n)
        path = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    return path;
}

// An empty string when written, else why not.
std::string writePng(const fs::path& path, const std::uint8_t* indices) {
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (file == nullptr) return std::strerror(errno);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path.c_str());
        return "the PNG encoder failed";
    }
    png_init_io(png, file);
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
    if (std::fclose(file) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(path.c_str());
        return reason;
    }
    return {};
}

}  // namespace

void saveScreenshot(const std::uint8_t* frame) {
    fs::path path;
    std::string failure;
    try {
        std::vector<std::uint8_t> shot(width * height);
        for (int i = 0; i < width * height; ++i)
            shot[i] = machine::loadPixel(&frame[i]);
        path = freeName(picturesFolder());
        failure = writePng(path, shot.data());
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure.empty())
        std::fprintf(stderr, "velmora: saved the screen as %s\n", path.c_str());
    else
        std::fprintf(stderr, "velmora: cannot save the screen as %s: %s\n", path.c_str(),
                     failure.c_str());
}
