// Which pixel rows the logic wrote since the presenter last looked.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/machine.h"

// One bit a pixel row, set by the logic after it wrote the row and taken by the presenter. Read-
// modify-writes on both sides, so that a row marked after the taking stays marked for the next.
class ChangedRows {
  public:
    // Every row starts marked: a new texture holds nothing yet.
    ChangedRows() { mark(0, machine::screenHeight - 1); }
    void mark(int firstRow, int lastRow) {
        for (int word = firstRow / 64; word <= lastRow / 64; ++word) {
            const int low = word == firstRow / 64 ? firstRow % 64 : 0;
            const int high = word == lastRow / 64 ? lastRow % 64 : 63;
            const std::uint64_t bits =
                (~std::uint64_t{0} >> (63 - high)) & (~std::uint64_t{0} << low);
            words_[word].fetch_or(bits, std::memory_order_release);
        }
    }
    // Takes the marks; false when no row was marked, else the first and last marked row.
    bool take(int& firstRow, int& lastRow) {
        firstRow = -1;
        for (int word = 0; word < wordCount; ++word) {
            const std::uint64_t bits = words_[word].exchange(0, std::memory_order_acquire);
            if (bits == 0) continue;
            if (firstRow < 0) firstRow = word * 64 + __builtin_ctzll(bits);
            lastRow = word * 64 + 63 - __builtin_clzll(bits);
        }
        return firstRow >= 0;
    }

  private:
    static constexpr int wordCount = (machine::screenHeight + 63) / 64;
    std::atomic<std::uint64_t> words_[wordCount] = {};
};
