/*
 * Allocates the string-code table and resets its slots to empty.
 */
#include "gif_hash.h"

#include <cstring>

pixkit::detail::Owned<GifHashTable> _InitHashTable() {
    pixkit::detail::Owned<GifHashTable> table(pixkit::detail::TryNew<GifHashTable>());
    // Zeroed slots would read as key 0 with code 0, not as empty.
    if (table) _ClearHashTable(table.get());
    return table;
}

void _ClearHashTable(GifHashTable *Table) { std::memset(Table->Slots, 0xFF, sizeof Table->Slots); }
