// The heap of the programs' large blocks (pc/heap.h): blocks from the
// system allocator, counted against the machine's capacity
// (PIXKIT_MEMORY).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class Heap {
public:
    explicit Heap(uint64_t capacity) : capacity_(capacity) {}
    // A block of `bytes` bytes, or nullptr when 0 or more than is left.
    void *Allocate(std::size_t bytes);
    // Gives back a block from Allocate; nullptr does nothing.
    void Release(void *block);
    uint64_t Available() const { return capacity_ - used_; }

private:
    uint64_t capacity_;
    uint64_t used_ = 0;
};

} // namespace pc
