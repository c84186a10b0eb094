// The SDL machine's Windows pieces, on Windows itself (under wine in CI).
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/sdl/sdl_system.h"

namespace {

namespace fs = std::filesystem;

TEST(Windows, PicturesFolderIsTheUsersKnownFolder) {
    const fs::path folder = picturesFolder();
    EXPECT_TRUE(folder.is_absolute()) << folder.u8string().size();
    std::error_code error;
    EXPECT_TRUE(fs::is_directory(folder, error))
        << reinterpret_cast<const char*>(folder.u8string().c_str());
}

// The names mix accents, Chinese characters and an emoji that takes two UTF-16 units, so no single
// ANSI code page can hold them all.
TEST(Windows, NewFilesHaveUnicodeNamesAndAreNeverOverwritten) {
    const fs::path folder =
        fs::temp_directory_path() / fs::path(u8"velmora-tést-\u20ac-\U0001F600");
    // A failed ASSERT below returns before the final clean-up, and a file left by such a run would
    // make the first createNewFile return null.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / fs::path(u8"sch\u00f6n-\u5199\u771f.png");
    std::FILE* file = createNewFile(path);
    ASSERT_NE(file, nullptr) << std::strerror(errno);
    // Five bytes go in; a text-mode stream would write both \n as \r\n and leave seven. The size
    // is read after fclose, which flushes the buffer.
    ASSERT_EQ(std::fwrite("a\nb\r\n", 1, 5, file), 5u);
    ASSERT_EQ(std::fclose(file), 0);
    // Binary: no line ends rewritten.
    EXPECT_EQ(fs::file_size(path), 5u);
    EXPECT_EQ(createNewFile(path), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(fs::file_size(path), 5u);
    // The name as Windows' own wide functions see it.
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    fs::remove_all(folder);
}

TEST(Windows, LocalTimeIsTheCLibrarysLocalTime) {
    for (const std::time_t time :
         {std::time_t(0), std::time_t(1'700'000'000), std::time(nullptr)}) {
        const std::tm ours = localTime(time);
        // Copied because localtime returns shared storage and mktime writes to its argument.
        std::tm copy = *std::localtime(&time);
        EXPECT_EQ(std::mktime(&copy), time);
        EXPECT_EQ(ours.tm_year, copy.tm_year);
        EXPECT_EQ(ours.tm_yday, copy.tm_yday);
        // Year, day of the year and second of the day together fix the local time: 22:13:20 gives
        // 80000.
        EXPECT_EQ(ours.tm_hour * 3600 + ours.tm_min * 60 + ours.tm_sec,
                  copy.tm_hour * 3600 + copy.tm_min * 60 + copy.tm_sec);
    }
}

}  // namespace
