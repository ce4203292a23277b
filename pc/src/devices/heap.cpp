#include "heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
