// The programs' heap: blocks from the system allocator, counted against the
// machine's capacity (PIXKIT_MEMORY).
#include <cstdlib>
#include <cstring>

#include "../machine.h"
#include "pc/heap.h"

namespace pc {
namespace {
// Each block starts with its size, padded to the strictest alignment.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                     : sizeof(std::size_t);
} // namespace

void *Heap::Allocate(std::size_t bytes) {
    if (bytes == 0 || bytes > Available() || bytes > SIZE_MAX - kBlockHeader) return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(bytes + kBlockHeader));
    if (!block) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    used_ += bytes;
    return block + kBlockHeader;
}

void Heap::Release(void *user) {
    if (!user) return;
    auto *block = static_cast<unsigned char *>(user) - kBlockHeader;
    std::size_t bytes;
    std::memcpy(&bytes, block, sizeof bytes);
    used_ -= bytes < used_ ? bytes : used_; // a block from before a test's reset counts no more
    std::free(block);
}

} // namespace pc

extern "C" {

void *pc_malloc(size_t bytes) { return pc::Machine::Get().heap().Allocate(bytes); }

void pc_free(void *block) { pc::Machine::Get().heap().Release(block); }

size_t pc_heap_available(void) {
    uint64_t available = pc::Machine::Get().heap().Available();
    return available > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(available);
}

} // extern "C"
