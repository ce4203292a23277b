// Graphics on a terminal through libchafa: kitty or sixel pixels, or
// coloured symbols. The picture is scaled here, by nearest neighbour, to
// exactly the pixel size the chafa canvas works in, so chafa does not scale
// it again; its preprocessing and dithering are off: pixel art stays crisp.
#pragma once

#include <memory>
#include <string>

#include "../config.h"
#include "frame.h"

namespace pc {

enum class TerminalPixels { Symbols, Sixel, Kitty };
enum class TerminalColours { Sixteen, Indexed256, Truecolor };

// The colours a terminal offers, from its environment (COLORTERM, TERM).
TerminalColours ColoursFromEnvironment();

class TerminalPicture {
public:
    TerminalPicture(TerminalPixels pixels, TerminalColours colours);
    ~TerminalPicture();
    TerminalPicture(const TerminalPicture &) = delete;
    TerminalPicture &operator=(const TerminalPicture &) = delete;

    // The area drawn on, in cells, and one cell's size in pixels.
    void SetArea(int columns, int rows, int cell_width, int cell_height);

    // The escape sequences that draw `frame` over the area from its top
    // left cell (the cursor is put there first).
    std::string Paint(const Frame &frame);

    TerminalPixels pixels() const { return pixels_; }

    // The size chafa's canvas works in for the area, in its pixels, and
    // the width / height of one of those pixels on the screen.
    void CanvasSize(int *width, int *height, double *pixel_aspect) const;

private:
    struct Chafa;
    TerminalPixels pixels_;
    TerminalColours colours_;
    int columns_ = 80, rows_ = 24, cell_width_ = 8, cell_height_ = 16;
    std::unique_ptr<Chafa> chafa_; // made again when the area changes
    std::vector<uint32_t> canvas_;
    std::vector<uint8_t> rgba_;
};

} // namespace pc
