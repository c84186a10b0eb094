// The test program's operator new and delete: each block carries its size in front of it, so
// that the live blocks and bytes can be counted.
#include "heap_count.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> liveBlocks{0};
std::atomic<long> liveBytes{0};
constexpr std::size_t sizeHeader = alignof(std::max_align_t);

void* countedNew(std::size_t size) {
    void* block = std::malloc(size + sizeHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    ++liveBlocks;
    liveBytes += long(size);
    return static_cast<char*>(block) + sizeHeader;
}
void countedDelete(void* pointer) noexcept {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - sizeHeader;
    --liveBlocks;
    liveBytes -= long(*static_cast<std::size_t*>(block));
    std::free(block);
}

}  // namespace

HeapCount heapInUse() {
    return {liveBlocks.load(), liveBytes.load()};
}

void* operator new(std::size_t size) {
    return countedNew(size);
}
void* operator new[](std::size_t size) {
    return countedNew(size);
}
void operator delete(void* pointer) noexcept {
    countedDelete(pointer);
}
void operator delete[](void* pointer) noexcept {
    countedDelete(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    countedDelete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    countedDelete(pointer);
}
