// Which pixel rows the logic wrote since the presenter last looked: the span from the first to
// the last, which is what the presenter converts.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/machine.h"

// The span is one word, the first row in the low half and the last row plus one in the high
// half. One thread marks (the one that writes the pixels), with a plain load and a release
// store, which do not wait for the pixel stores before them as a read-modify-write would; the
// presenter takes the word with an exchange. Should the taking fall between the load and the
// store, the store puts back what was taken with the new rows: those rows are converted once
// more, and no row marked is ever lost.
class ChangedRows {
  public:
    // Every row starts marked: a new texture holds nothing yet.
    ChangedRows() { mark(0, machine::screenHeight - 1); }
    void mark(int firstRow, int lastRow) {
        const std::uint64_t span = span_.load(std::memory_order_relaxed);
        const std::uint64_t first = std::min(span & 0xFFFFFFFF, std::uint64_t(firstRow));
        const std::uint64_t end = std::max(span >> 32, std::uint64_t(lastRow) + 1);
        span_.store(end << 32 | first, std::memory_order_release);
    }
    // Takes the marks; false when no row was marked, else the first and last marked row.
    bool take(int& firstRow, int& lastRow) {
        const std::uint64_t span = span_.exchange(empty, std::memory_order_acquire);
        if (span == empty) return false;
        firstRow = int(span & 0xFFFFFFFF);
        lastRow = int(span >> 32) - 1;
        return true;
    }

  private:
    static constexpr std::uint64_t empty = 0xFFFFFFFF;  // the first row past any, no end
    std::atomic<std::uint64_t> span_{empty};
};
