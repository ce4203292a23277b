// Which chafa settings show the screen best in terminal symbols: draws a
// Hercules screen of ordered-dither grey levels, a photo (harvesters.gif
// from the corpus, as multivue shows it at 640 x 480) and a flat colour
// with every combination of dither, symbols and colour extractor in each
// colour mode, reads the symbols back, and prints how far their brightness
// is from the screen's:
//   grey   mean error over 2 x 1 cells (a square on the screen), dither
//   detail mean error over half cells (4 x 4 dots), photo
//   flat   spread of the cells' brightness, flat colour (0 = no stripes)
// The rows "nearest" scale the frame by nearest neighbour to the cells'
// dots first, as the monitor once did.
//
//   build/release/bench/terminal_settings [corpus folder]
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/decode/decode_support.h"
#include "monitors/terminal/picture.h"
#include "symbol_picture.h"

namespace {

using pc::Frame;
using pc::SymbolSettings;
using pc::TerminalColours;

// 720 x 348, one bit a pixel: sixteen bands of 4 x 4 ordered dither from
// black to white, and a 50 % checkerboard at the bottom.
Frame DitherScreen() {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Frame f{720, 348, false, {}};
    for (int y = 0; y < 348; ++y)
        for (int x = 0; x < 720; ++x) {
            const bool lit = y >= 290 ? (x + y) % 2 == 0 : bayer[y % 4][x % 4] < x * 17 / 720;
            f.pixels.push_back(lit ? 0xffffff : 0);
        }
    return f;
}

Frame Photo(const std::string &corpus) {
    Frame f{640, 480, false, std::vector<uint32_t>(640 * 480, 0)};
    GifFileInfo *gif = DGifOpenFileName((corpus + "/wuffs/harvesters.gif").c_str());
    if (!gif) return f;
    std::vector<decode_test::DecodedImage> images;
    decode_test::ReadAll(gif, &images);
    const GifColorEntry *map = gif->ImageColorMap ? gif->ImageColorMap : gif->ScreenColorMap;
    if (!images.empty() && map) {
        const auto &image = images[0];
        for (int y = 0; y < 480 && y < image.height; ++y)
            for (int x = 0; x < 640 && x < image.width; ++x) {
                const GifColorEntry &c = map[image.pixels[static_cast<std::size_t>(y) * image.width + x]];
                f.pixels[static_cast<std::size_t>(y) * 640 + x] =
                    static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
            }
    }
    DGifCloseFile(gif);
    return f;
}

Frame Flat() { return Frame{640, 480, false, std::vector<uint32_t>(640 * 480, 0x5a8cc8)}; }

struct Shown {
    pixkit::test::SymbolPicture picture;
    pc::Placement cells;
};

// The frame scaled by nearest neighbour to the dots of the picture's cells
// (the way the monitor drew before chafa did the scaling).
Frame Nearest(const Frame &frame, const pc::Placement &cells) {
    Frame out{8 * cells.width, 8 * cells.height, false, {}};
    pc::ScaleNearest(frame, {0, 0, out.width, out.height, 0, 0}, out.width, out.height, &out.pixels);
    return out;
}

Shown Show(const Frame &frame, TerminalColours colours, SymbolSettings settings) {
    pc::TerminalPicture picture(pc::TerminalPixels::Symbols, colours, settings);
    picture.SetArea(80, 24, 8, 16);
    const std::string out = picture.Paint(frame);
    return {pixkit::test::ReadSymbols(out, 80, 24), picture.Cells()};
}

} // namespace

int main(int argc, char **argv) {
    const std::string corpus = argc > 1 ? argv[1] : PIXKIT_CORPUS_DIR;
    const Frame dither = DitherScreen(), photo = Photo(corpus), flat = Flat();
    const char *dithers[] = {"none", "ordered", "diffusion"};
    const char *symbols[] = {"blocks", "sextants", "shades", "all"};
    const char *modes[] = {"16", "240", "truecolor"};
    std::printf("%-10s %-10s %-9s %-7s %6s %6s %6s %6s\n", "colours", "dither", "symbols", "colour", "grey", "worst",
                "detail", "flat");
    const pc::Placement cells = pc::PictureCells(80, 24, 0.5);
    const Frame before[3] = {Nearest(dither, cells), Nearest(photo, cells), Nearest(flat, cells)};
    for (int mode = 0; mode < 3; ++mode)
        for (int d = -1; d < 3; ++d)
            for (int s = 0; s < 4; ++s)
                for (int median = 0; median < 2; ++median) {
                    // d = -1: the frame scaled by nearest neighbour first, median colours, blocks.
                    if (d < 0 && (s != 0 || median == 0)) continue;
                    SymbolSettings settings{static_cast<SymbolSettings::Dither>(d < 0 ? 0 : d),
                                            static_cast<SymbolSettings::Symbols>(s), median == 1};
                    const auto colours = static_cast<TerminalColours>(mode);
                    const Shown a = Show(d < 0 ? before[0] : dither, colours, settings),
                                b = Show(d < 0 ? before[1] : photo, colours, settings),
                                c = Show(d < 0 ? before[2] : flat, colours, settings);
                    const auto &p = a.cells;
                    const auto grey = pixkit::test::CompareBlocks(a.picture, p.x, p.y, p.width, p.height,
                                                                  dither.pixels, 720, 348, 16, 8);
                    const auto detail = pixkit::test::CompareBlocks(b.picture, p.x, p.y, p.width, p.height,
                                                                    photo.pixels, 640, 480, 4, 4);
                    const double spread = pixkit::test::CellSpread(c.picture, p.x, p.y, p.width, p.height);
                    const int unknown = a.picture.unknown + b.picture.unknown + c.picture.unknown;
                    std::printf("%-10s %-10s %-9s %-7s %6.1f %6.1f %6.1f %6.1f%s\n", modes[mode], d < 0 ? "nearest" : dithers[d],
                                symbols[s], median ? "median" : "average", grey.mean, grey.worst, detail.mean,
                                spread, unknown ? "  (other symbols: not measured)" : "");
                }
    return 0;
}
