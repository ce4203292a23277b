// multivue's screen buffer.
#pragma once

#include <pixkit/viewer.h>

#include <cstdint>

namespace multivue {

// The decoded logical screen: one block per row on the machine's heap
// (pc_malloc), so that the heap's capacity limits it. Built by main; rows
// above LastRow may have been given back when memory ran out.
class ScreenBuffer {
  public:
    // Builds the buffer of `height` rows of `width` bytes set to
    // `background`, lowering LastRow when rows beyond row 30 do not fit.
    // Ends the program (status 253) when the table or a row up to 30 does
    // not fit.
    void Build(int32_t width, int32_t height, unsigned char background);

    // Row y; y must be at most LastRow.
    unsigned char *Row(int32_t y) const { return rows_.Row(y); }
    int32_t Width() const { return width_; }

  private:
    viewer::HeapRows rows_;
    int32_t width_ = 0;
};

} // namespace multivue
