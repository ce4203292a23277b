// The heap's services (pc/heap.h), on the machine's heap.
#include <cstdint>

#include "machine.h"
#include "pc/heap.h"

extern "C" {

void *pc_malloc(size_t bytes) { return pc::Machine::Get().heap().Allocate(bytes); }

void pc_free(void *block) { pc::Machine::Get().heap().Release(block); }

size_t pc_heap_available(void) {
    uint64_t available = pc::Machine::Get().heap().Available();
    return available > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(available);
}

} // extern "C"
