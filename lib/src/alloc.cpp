#include "alloc.h"

#include <cstdlib>

namespace {
// Allocations still allowed before the simulated failures begin; negative
// when no failure is armed. Only tests arm it.
long g_allocations_left = -1;
} // namespace

namespace pixkit::detail {

void *TryAllocate(std::size_t bytes) noexcept {
    if (g_allocations_left == 0) return nullptr;
    if (g_allocations_left > 0) --g_allocations_left;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void Release(void *block) noexcept { std::free(block); }

} // namespace pixkit::detail

namespace pixkit::testing {

void FailAllocationAfter(long successes) noexcept { g_allocations_left = successes; }

} // namespace pixkit::testing
