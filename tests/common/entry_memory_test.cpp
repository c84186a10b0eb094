// A thousand parameter entries in a row keep the memory in use and the depth of the calls: ENTER
// continues the image loop instead of nesting. Needs glibc's threads with a stack of their own.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "program_runner.h"

using namespace chase;

// Live blocks and bytes from operator new, for the thousand entries below. Each block carries
// its size in front of it.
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

namespace {

TESTS_OF_EVERY_PROGRAM(EntryMemory);

// A thousand entries in the image loop, against ten: the memory in use afterwards and the
// deepest stack reached must not differ. The loop runs on a thread whose stack is painted
// first, so that the deepest point it reached can be read back.
struct Footprint {
    long blocks, bytes;
    std::size_t stackBytes;
    float lastRingPoints;
};

struct StackRun {
    int passes;
};

void* runEntries(void* arg) {
    const int passes = static_cast<StackRun*>(arg)->passes;
    // Each pass: ENTER in the pause, then 3 to 7 points, 1000 trace points, alpha 0.9.
    for (int pass = 0; pass < passes; ++pass) {
        const double at = 0.5 * (pass + 1);
        // clang-format off
        const std::string keys[] = {enterKey,
                                    std::to_string(3 + pass % 5), enterKey,
                                    "1", "0", "0", "0", enterKey,
                                    "0", ".", "9", enterKey};
        // clang-format on
        for (std::size_t i = 0; i < std::size(keys); ++i)
            virtual_machine::typeKey(keys[i], at + 0.01 * double(i));
    }
    virtual_machine::endScriptAt(0.5 * (passes + 1) + 0.3);
    runImageLoop();
    return nullptr;
}

Footprint footprintOf(int passes) {
    constexpr std::size_t stackSize = 16 << 20;
    constexpr unsigned char paint = 0xA5;
    void* stack =
        mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(stack, MAP_FAILED);
    std::memset(stack, paint, stackSize);
    freshProgram();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, stackSize);
    StackRun run{passes};
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attributes, runEntries, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // The tone log grows with every beep; it belongs to the test machine, not the program.
    const long toneLogBytes =
        long(virtual_machine::toneLog().capacity() * sizeof(virtual_machine::ToneChange));
    Footprint footprint{liveBlocks.load(), liveBytes.load() - toneLogBytes, 0, state.ringPoints};
    const auto* bytes = static_cast<const unsigned char*>(stack);
    std::size_t untouched = 0;
    while (untouched < stackSize && bytes[untouched] == paint)
        ++untouched;
    footprint.stackBytes = stackSize - untouched;
    munmap(stack, stackSize);
    return footprint;
}

TEST_P(EntryMemory, AThousandEntriesInARowKeepTheMemoryAndTheCallDepth) {
    footprintOf(3);  // first-use allocations of the services and the test machine
    const Footprint ten = footprintOf(10);
    const Footprint thousand = footprintOf(1000);
    EXPECT_EQ(ten.lastRingPoints, 3 + 9 % 5);
    EXPECT_EQ(thousand.lastRingPoints, 3 + 999 % 5) << "all thousand entries were completed";
    EXPECT_EQ(thousand.blocks, ten.blocks);
    EXPECT_EQ(thousand.bytes, ten.bytes);
    // The same calls reach the same depth; the allocator alone may now and then take a deeper
    // path (a sanitizer's quarantine, say), and a thousand nested entries would need far more.
    EXPECT_LE(thousand.stackBytes, ten.stackBytes + 1024)
        << "ten entries reached " << ten.stackBytes << " bytes of stack";
    EXPECT_GT(ten.stackBytes, 0u);
    EXPECT_LT(ten.stackBytes, 1u << 20);
}

}  // namespace
