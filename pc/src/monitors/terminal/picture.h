// Graphics on a terminal through libchafa: kitty or sixel pixels, or
// coloured symbols. The whole frame goes to chafa at its own resolution;
// chafa scales it (by area averaging) into a 4:3 rectangle of cells, so a
// fine pattern such as an ordered dither keeps its grey level.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../config.h"
#include "../frame.h"

namespace pc {

enum class TerminalPixels { Symbols, Sixel, Kitty };
enum class TerminalColours { Sixteen, Indexed256, Truecolor };

// The colours a terminal offers, from its environment (COLORTERM, TERM).
TerminalColours ColoursFromEnvironment();

// How chafa draws symbols. The defaults are the settings that keep a 1-bit
// ordered dither's grey levels and a photo's detail best (measured with
// bench/terminal_settings).
struct SymbolSettings {
    enum class Dither { None, Ordered, Diffusion } dither = Dither::None;
    enum class Symbols { Blocks, BlocksAndSextants, BlocksAndShades, All } symbols = Symbols::Blocks;
    bool median = false; // colour extractor: median instead of average
};

// The cells a 4:3 picture takes in an area of `columns` x `rows` cells of
// `cell_aspect` (a cell's width / height): the largest such rectangle,
// centred.
Placement PictureCells(int columns, int rows, double cell_aspect);

// The most a terminal's answers are taken for: cells of its area (a
// side), pixels of one cell (a side), and pixels of a kitty or sixel
// picture (a side).
inline constexpr int kMaxCells = 1000;
inline constexpr int kMaxCellPixels = 128;
inline constexpr int kMaxPicturePixels = 2048;

class TerminalPicture {
public:
    TerminalPicture(TerminalPixels pixels, TerminalColours colours, SymbolSettings settings = {});
    ~TerminalPicture();
    TerminalPicture(const TerminalPicture &) = delete;
    TerminalPicture &operator=(const TerminalPicture &) = delete;

    // The area drawn on, in cells, and one cell's size in pixels (each
    // taken within the bounds above; a kitty or sixel picture has at most
    // kMaxPicturePixels a side).
    void SetArea(int columns, int rows, int cell_width, int cell_height);

    // The cells the picture takes in the area.
    const Placement &Cells() const { return cells_; }

    // The escape sequences that draw `frame` in its cells (the cursor is
    // put at each row first).
    std::string Paint(const Frame &frame);

    TerminalPixels pixels() const { return pixels_; }
    TerminalColours colours() const { return colours_; }

private:
    struct Chafa;
    void MakeCanvas();
    TerminalPixels pixels_;
    TerminalColours colours_;
    SymbolSettings settings_;
    int columns_ = 80, rows_ = 24, cell_width_ = 8, cell_height_ = 16;
    int sent_cell_width_ = 8, sent_cell_height_ = 16; // the cell size the picture is made for
    Placement cells_; // the cells the picture takes in that area
    std::unique_ptr<Chafa> chafa_; // made again when the area changes
    std::vector<uint8_t> rgba_;
};

} // namespace pc
