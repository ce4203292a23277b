// A string-code table for LZW encoding: maps a string (a known code
// followed by one pixel) to the code that string was given.
//
// 8192 slots of 32 bits, open addressing with linear probing. A slot holds
// the string's key in bits 31..12 and its code in bits 11..0; a slot whose
// key bits are all ones is empty. A key is code * 256 + pixel, at most
// 4094 * 256 + 255 = 0xFFEFF, so a used slot never looks empty. Between two
// clears the encoder enters at most 4089 strings, so every probe ends at an
// empty slot.
//
// _InitHashTable, _ClearHashTable, _InsertHashTable and _ExistsHashTable
// (with _HashSlot, the home slot) are the table's interface, with the
// names and behaviour the library documents for it. The encoder's own
// dictionary (lzw_encode.cpp) stands beside them: it keeps its strings in
// the same block and slot format (GifHashTable, _ClearHashTable,
// _HashEntry) but probes from a home slot of its own; it neither looks up
// through _ExistsHashTable nor enters through _InsertHashTable, which only
// the tests call.
#pragma once

#include "alloc.h"

#include <cstdint>

struct GifHashTable {
    static constexpr uint32_t kSlots = 8192;
    static constexpr uint32_t kSlotMask = kSlots - 1;
    static constexpr uint32_t kEmptyKey = 0xFFFFF; // key bits of an empty slot
    static constexpr uint32_t kCodeMask = 0xFFF;
    static constexpr int kKeyShift = 12;

    uint32_t Slots[kSlots];
};

// A new, cleared table, or nullptr when it cannot be allocated.
pixkit::detail::Owned<GifHashTable> _InitHashTable();

// Marks every slot empty: one fill of the block with 0xFF bytes.
void _ClearHashTable(GifHashTable *Table);

// The key's home slot: bits 12 and up folded onto the low 13 bits.
constexpr uint32_t _HashSlot(uint32_t Key) {
    return ((Key >> GifHashTable::kKeyShift) ^ Key) & GifHashTable::kSlotMask;
}

// The slot that holds Key, or the first empty slot of its probe sequence
// (where Key would be entered): the probe of _ExistsHashTable.
inline uint32_t _ProbeHashTable(const GifHashTable *Table, uint32_t Key) {
    uint32_t slot = _HashSlot(Key);
    for (;;) {
        const uint32_t held = Table->Slots[slot] >> GifHashTable::kKeyShift;
        if (held == Key || held == GifHashTable::kEmptyKey) return slot;
        slot = (slot + 1) & GifHashTable::kSlotMask;
    }
}

// The value a slot holds for Key and Code.
constexpr uint32_t _HashEntry(uint32_t Key, int16_t Code) {
    return (Key << GifHashTable::kKeyShift) | (static_cast<uint32_t>(Code) & GifHashTable::kCodeMask);
}

// Enters Key with Code into the first empty slot from Key's home slot on.
// Key must not be in the table yet (an encoder enters only keys that its
// lookup did not find).
inline void _InsertHashTable(GifHashTable *Table, uint32_t Key, int16_t Code) {
    uint32_t slot = _HashSlot(Key);
    while ((Table->Slots[slot] >> GifHashTable::kKeyShift) != GifHashTable::kEmptyKey)
        slot = (slot + 1) & GifHashTable::kSlotMask;
    Table->Slots[slot] = _HashEntry(Key, Code);
}

// The code stored for Key (0..4095), or -1 when Key is not in the table.
inline int16_t _ExistsHashTable(const GifHashTable *Table, uint32_t Key) {
    const uint32_t held = Table->Slots[_ProbeHashTable(Table, Key)];
    if ((held >> GifHashTable::kKeyShift) != Key) return -1;
    return static_cast<int16_t>(held & GifHashTable::kCodeMask);
}
