/*
 * pc/heap.h - the machine's heap for the programs' large blocks.
 *
 * The programs' own big allocations (screen buffer rows, the dither buffer,
 * the row image of a drawing, a dump's row buffer) come from this heap,
 * whose capacity is PIXKIT_MEMORY bytes (a number with an optional K, M or
 * G suffix, powers of 1024; default 1G). An allocation succeeds exactly
 * when the bytes already allocated plus the bytes asked for do not pass
 * the capacity, so a test can give a program room for a known number of
 * rows. Block bookkeeping is not counted.
 *
 * Usable from C and C++.
 */
#ifndef PC_HEAP_H
#define PC_HEAP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A block of `bytes` bytes (contents undefined), or NULL when it does not
 * fit in what is left of the heap, or when `bytes` is 0. */
void *pc_malloc(size_t bytes);

/* Gives back a block from pc_malloc; NULL does nothing. */
void pc_free(void *block);

/* Bytes still available: the capacity less what is allocated. */
size_t pc_heap_available(void);

#ifdef __cplusplus
} /* extern "C" */

#include <memory>

namespace pc {

/* A block of the heap owned by a std::unique_ptr: HeapBlock<unsigned
 * char[]> row(static_cast<unsigned char *>(pc_malloc(n))). */
struct HeapFree {
    void operator()(void *block) const noexcept { pc_free(block); }
};
template <class T> using HeapBlock = std::unique_ptr<T, HeapFree>;

} /* namespace pc */
#endif

#endif /* PC_HEAP_H */
