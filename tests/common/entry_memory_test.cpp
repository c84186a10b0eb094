// A thousand parameter entries in a row keep the memory in use and the depth of the calls: ENTER
// continues the image loop instead of nesting. Needs glibc's threads with a stack of their own.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cstring>
#include <string>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "heap_count.h"
#include "program_runner.h"

using namespace chase;

namespace {

TESTS_OF_EVERY_PROGRAM(EntryMemory);

// A thousand entries in the image loop, against three hundred: the memory in use afterwards
// and the deepest stack reached must not differ. Three hundred entries are enough for the key
// and note queues to take the spare blocks they keep (libc++'s deques keep up to two of 4 KB
// each, after about two hundred entries). The loop runs on a thread whose stack is painted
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
    const HeapCount heap = heapInUse();
    Footprint footprint{heap.blocks, heap.bytes - toneLogBytes, 0, state.ringPoints};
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
    const Footprint some = footprintOf(300);
    const Footprint thousand = footprintOf(1000);
    EXPECT_EQ(some.lastRingPoints, 3 + 299 % 5);
    EXPECT_EQ(thousand.lastRingPoints, 3 + 999 % 5) << "all thousand entries were completed";
    EXPECT_EQ(thousand.blocks, some.blocks);
    EXPECT_EQ(thousand.bytes, some.bytes);
    // The same calls reach the same depth; the allocator alone may now and then take a deeper
    // path (a sanitizer's quarantine, say), and a thousand nested entries would need far more.
    EXPECT_LE(thousand.stackBytes, some.stackBytes + 1024)
        << "three hundred entries reached " << some.stackBytes << " bytes of stack";
    EXPECT_GT(some.stackBytes, 0u);
    EXPECT_LT(some.stackBytes, 1u << 20);
}

}  // namespace
