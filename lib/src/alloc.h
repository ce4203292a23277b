// Memory for the library's records, states and colour maps.
//
// Every block the library allocates comes from TryAllocate, so that a test
// can make any one allocation fail (FailAllocationAfter) and watch the
// NO_MEMORY paths; nothing else differs from plain malloc and free.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace pixkit::detail {

// A block of `bytes` bytes, or nullptr when the allocation fails.
void *TryAllocate(std::size_t bytes) noexcept;
void Release(void *block) noexcept;

// A T built in place in a block from TryAllocate, or nullptr.
template <class T, class... Args> T *TryNew(Args &&...args) noexcept {
    void *block = TryAllocate(sizeof(T));
    return block ? ::new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <class T> void Delete(T *object) noexcept {
    if (object) {
        object->~T();
        Release(object);
    }
}

// Owning handle for an object made with TryNew.
struct Deleter {
    template <class T> void operator()(T *object) const noexcept { Delete(object); }
};
template <class T> using Owned = std::unique_ptr<T, Deleter>;

} // namespace pixkit::detail

namespace pixkit::testing {

// Lets `successes` more allocations succeed, then fails every later one,
// until called again. A negative count (the default) never fails.
void FailAllocationAfter(long successes) noexcept;

} // namespace pixkit::testing
