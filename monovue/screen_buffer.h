// monovue's ScreenBuffer: the decoded logical screen.
#pragma once

#include <pixkit/viewer.h>

#include <cstdint>
#include <memory>

namespace monovue {

// Height rows of Width colour indices, each row a block of its own from the
// machine's heap, found through a row table that comes from the heap too.
class ScreenBuffer {
  public:
    // A buffer with every byte `fill`, or nullptr when the table or a row
    // cannot be allocated (a width or height of 0 counts as a failure).
    static std::unique_ptr<ScreenBuffer> Create(int32_t width, int32_t height, unsigned char fill);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    unsigned char *Row(int32_t y) const { return rows_.Row(y); }

  private:
    ScreenBuffer(int32_t width, int32_t height) : width_(width), height_(height) {}

    int32_t width_, height_;
    viewer::HeapRows rows_;
};

} // namespace monovue
