// What the heap holds, counted by the tests' own operator new: the live blocks and the bytes
// asked for, exactly, whatever the allocator underneath keeps for reuse.
#pragma once

struct HeapCount {
    long blocks;
    long bytes;
};

HeapCount heapInUse();
