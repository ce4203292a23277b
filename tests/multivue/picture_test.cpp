// What multivue draws: the picture placed by zoom and pan, pixel by pixel
// in 16-colour modes and row by row in 256-colour modes, with the palette
// of the file's map.
#include <gtest/gtest.h>

#include <filesystem>

#include "multivue_session.h"
#include "reference_drawing.h"

namespace multivue::test {
namespace {

void ExpectPalette(const Screen &screen, const std::vector<GifColorEntry> &map) {
    for (std::size_t i = 0; i < screen.palette.size(); ++i) {
        const GifColorEntry want = ShownPaletteEntry(map, i);
        EXPECT_EQ(screen.palette[i].Red, want.Red) << i;
        EXPECT_EQ(screen.palette[i].Green, want.Green) << i;
        EXPECT_EQ(screen.palette[i].Blue, want.Blue) << i;
    }
}

// A first image with a 256-entry local map and a second without one (its
// size bits 0, read as one bit): the record keeps the first image's map,
// which is loaded whole, not cut to the two entries the last descriptor's
// size bits would give.
TEST(MultivuePicture, LocalMapKeepsItsSizeAfterAnImageWithoutOne) {
    const Picture picture = PatternPicture(64, 32, 256);
    const std::vector<GifColorEntry> local = PatternPalette(256);
    TestGif gif{.width = 64, .height = 32, .bits = 1, .palette = {{0, 0, 0}, {255, 255, 255}}};
    gif.images.push_back(TestImage{.left = 0, .top = 0, .width = 64, .height = 32, .bits = 8,
                                   .palette = local, .pixels = picture.pixels});
    Picture corner{8, 4, {}};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) corner.pixels.push_back(static_cast<unsigned char>(picture.At(x, y) & 1));
    gif.images.push_back(TestImage{.left = 0, .top = 0, .width = 8, .height = 4, .pixels = corner.pixels});
    Picture shown = picture;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) shown.pixels[static_cast<std::size_t>(y) * 64 + x] = corner.At(x, y);

    Session s;
    const RunResult r = s.Run({"-q", "-u", "svga256.2", s.Gif(gif)});
    ASSERT_EQ(r.status, 0) << r.err;
    const Screen screen = s.ReadScreen();
    EXPECT_TRUE(SameScreen(screen, RowWayScreen(shown, InitialView(64, 31, 1))));
    ExpectPalette(screen, local);
}

// The worked example: 320 x 200 at zoom 1 on 640 x 480 shows 199 rows in
// columns 152..471 and rows 140..338.
TEST(MultivuePicture, CentredOnBothWays) {
    const Picture picture = PatternPicture(320, 200, 16);
    const ViewModel view = InitialView(320, 199, 1);
    EXPECT_EQ(view.origin_x, 152);
    EXPECT_EQ(view.origin_y, 140);
    for (const bool rows : {false, true}) {
        Session s;
        std::vector<std::string> args = {"-q", s.Gif(PictureGif(picture, 4))};
        if (rows) args.insert(args.begin(), {"-u", "svga256.2"});
        RunResult r = s.Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Screen screen = s.ReadScreen();
        EXPECT_TRUE(SameScreen(screen, rows ? RowWayScreen(picture, view) : PixelWayScreen(picture, view))) << rows;
        EXPECT_EQ(screen.At(152, 140), picture.At(0, 0));
        EXPECT_EQ(screen.At(471, 338), picture.At(319, 198));
        ExpectPalette(screen, PatternPalette(16));
        EXPECT_EQ(s.Tones(), "500 10\n2000 200\n");
    }
}

// The pixel-by-pixel way on the 16-colour VGA mode and on SVGA16's
// 800 x 600: zoom from -z and from keys, pans on both axes.
TEST(MultivuePicture, PixelWayZoomedAndPanned) {
    struct Case {
        std::vector<std::string> options;
        int32_t xmax, ymax, width, height, zoom;
        std::vector<std::string> keys;
    } cases[] = {
        {{"-z", "2"}, 639, 479, 320, 200, 2, {}},
        {{}, 639, 479, 1000, 600, 1, {"right"}},            // PanX 319
        {{}, 639, 479, 1000, 600, 1, {"right", "right"}},   // held at 360
        {{}, 639, 479, 1000, 600, 1, {"u"}},                // PanX 0 + 639 / 4
        {{}, 639, 479, 1000, 600, 1, {"down", "right", "u", "left", "d"}},
        {{"-z", "3"}, 639, 479, 100, 90, 3, {"up", "u"}},  // fits at 3, panned at 6
        {{"-u", "svga16.0"}, 799, 599, 1000, 700, 1, {"right", "down"}},
    };
    for (const Case &c : cases) {
        Session s;
        const Picture picture = PatternPicture(c.width, c.height, 16);
        std::vector<std::string> args = c.options;
        args.push_back("-q");
        args.push_back(s.Gif(PictureGif(picture, 4)));
        RunResult r = s.Run(args, Script(c.keys));
        ASSERT_EQ(r.status, 0) << r.err;
        const ViewModel view = AfterKeys(InitialView(c.width, c.height - 1, c.zoom, c.xmax, c.ymax), c.keys);
        EXPECT_TRUE(SameScreen(s.ReadScreen(), PixelWayScreen(picture, view))) << Script(c.keys);
    }
    // The anchors of the model for the 1000-pixel-wide picture.
    EXPECT_EQ(AfterKeys(InitialView(1000, 599, 1), {"right"}).pan_x, 319);
    EXPECT_EQ(AfterKeys(InitialView(1000, 599, 1), {"right", "right"}).pan_x, 360);
    EXPECT_EQ(AfterKeys(InitialView(1000, 599, 1), {"u"}).pan_x, 159);
}

// Held at PanX 360, the pixel-by-pixel way shows the picture's last column
// in the screen's last column.
TEST(MultivuePicture, LastColumnReachedByPanning) {
    Session s;
    const Picture picture = PatternPicture(1000, 600, 16);
    ASSERT_EQ(s.Run({"-q", s.Gif(PictureGif(picture, 4))}, "right right esc").status, 0);
    const Screen screen = s.ReadScreen();
    for (int32_t y = 0; y < 480; ++y) ASSERT_EQ(screen.At(639, y), picture.At(999, y)) << y;
}

// The fast way on SVGA256's 640 x 480: it stops one column short of the
// right edge, and tests the row limit once per picture row.
TEST(MultivuePicture, RowWayZoomedAndPanned) {
    struct Case {
        std::vector<std::string> options;
        int32_t width, height, zoom;
        std::vector<std::string> keys;
    } cases[] = {
        {{}, 320, 200, 1, {"u"}},                 // zoom 2: fits, drawn to column 638
        {{}, 640, 480, 1, {}},                    // fits, drawn to column 638 and row 478
        {{}, 1000, 600, 1, {"right", "down"}},
        {{"-z", "3"}, 300, 170, 3, {"right"}},    // rows of three up to the limit
        {{"-z", "2"}, 1000, 600, 2, {"down", "down", "d", "right"}},
    };
    for (const Case &c : cases) {
        Session s;
        const Picture picture = PatternPicture(c.width, c.height, 256);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-q", "-u", "svga256.2", s.Gif(PictureGif(picture, 8))});
        RunResult r = s.Run(args, Script(c.keys));
        ASSERT_EQ(r.status, 0) << r.err;
        const ViewModel view = AfterKeys(InitialView(c.width, c.height - 1, c.zoom), c.keys);
        const Screen screen = s.ReadScreen();
        EXPECT_TRUE(SameScreen(screen, RowWayScreen(picture, view))) << Script(c.keys);
        for (int32_t y = 0; y < 480; ++y) ASSERT_EQ(screen.At(639, y), 0) << y;
        ExpectPalette(screen, PatternPalette(256));
    }
    // The 640-wide picture fits at OriginX 0 and still ends at column 638.
    Session s;
    const Picture wide = PatternPicture(640, 480, 256);
    ASSERT_EQ(s.Run({"-q", "-u", "svga256.2", s.Gif(PictureGif(wide, 8))}).status, 0);
    const Screen screen = s.ReadScreen();
    EXPECT_EQ(screen.At(638, 0), wide.At(638, 0));
    EXPECT_EQ(screen.At(639, 0), 0);
    EXPECT_EQ(screen.At(0, 478), wide.At(0, 478));
    EXPECT_EQ(screen.At(0, 479), 0);
}

// The space bar stops a drawing at once, any other key typed meanwhile is
// dropped; either way the drawing's tone sounds.
TEST(MultivuePicture, KeysDuringADrawing) {
    const Picture picture = PatternPicture(640, 480, 16);
    for (const bool rows : {false, true}) {
        Session s;
        std::vector<std::string> args = {"-q", s.Gif(PictureGif(picture, 4))};
        if (rows) args.insert(args.begin(), {"-u", "svga256.2"});
        const ViewModel view = InitialView(640, 479, 1);

        // The 41st key test of the run sees the space: one by the display
        // loop, then one per row, so rows 0..38 are drawn.
        ASSERT_EQ(s.Run(args, "space@40 esc").status, 0);
        Screen expected = rows ? RowWayScreen(picture, view) : PixelWayScreen(picture, view);
        std::fill(expected.pixels.begin() + 39 * 640, expected.pixels.end(), 0);
        EXPECT_TRUE(SameScreen(s.ReadScreen(), expected)) << rows;
        EXPECT_EQ(s.Tones(), "500 10\n2000 200\n");

        std::remove(s.Path("tones").c_str());
        ASSERT_EQ(s.Run(args, "x@40 esc").status, 0);
        EXPECT_TRUE(SameScreen(s.ReadScreen(), rows ? RowWayScreen(picture, view) : PixelWayScreen(picture, view)));
        EXPECT_EQ(s.Tones(), "500 10\n2000 200\n");
    }
}

// Zoomed, the fast way asks for a key once per picture row (before its
// copies are put), the pixel-by-pixel way once per screen row: the same
// space stops them after 39 picture rows and after 39 screen rows.
TEST(MultivuePicture, KeyTestsPerRowWhenZoomed) {
    const Picture picture = PatternPicture(320, 240, 16);
    const ViewModel view = InitialView(320, 239, 2);  // 640 x 478 at (0, 0)
    for (const bool rows : {false, true}) {
        Session s;
        std::vector<std::string> args = {"-q", "-z", "2", s.Gif(PictureGif(picture, 4))};
        if (rows) args.insert(args.begin(), {"-u", "svga256.2"});
        ASSERT_EQ(s.Run(args, "space@40 esc").status, 0);
        Screen expected = rows ? RowWayScreen(picture, view) : PixelWayScreen(picture, view);
        const int32_t drawn_rows = rows ? 39 * 2 : 39;
        std::fill(expected.pixels.begin() + drawn_rows * 640, expected.pixels.end(), 0);
        EXPECT_TRUE(SameScreen(s.ReadScreen(), expected)) << rows;
    }
}

// A key typed ahead skips the drawing that was due: the commands are all
// carried out, then the screen is drawn once.
TEST(MultivuePicture, TypedAheadKeysSkipDrawings) {
    Session s;
    const Picture picture = PatternPicture(1000, 600, 16);
    ASSERT_EQ(s.Run({"-q", s.Gif(PictureGif(picture, 4))}, "!right !right !down esc").status, 0);
    EXPECT_EQ(s.Tones(), "500 10\n2000 200\n");  // one drawing, after the last of them
    const ViewModel view = AfterKeys(InitialView(1000, 599, 1), {"right", "right", "down"});
    EXPECT_TRUE(SameScreen(s.ReadScreen(), PixelWayScreen(picture, view)));
}

// Public files with golden indices and palettes, when the corpus is there:
// the fast way shows the golden indices, the palette is the golden one in
// 6 bits.
TEST(MultivuePicture, CorpusFilesMatchTheirGoldens) {
    const std::filesystem::path corpus = std::filesystem::path(PIXKIT_CORPUS_DIR) / "wuffs";
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    for (const char *name : {"bricks-dither", "bricks-gray", "bricks-nodither"}) {
        const std::string gif = (corpus / (std::string(name) + ".gif")).string();
        const std::string indexes = ReadFile((corpus / (std::string(name) + ".indexes")).string());
        Session s;
        ASSERT_EQ(s.Run({"-q", "-u", "svga256.2", gif}).status, 0) << name;
        const pixkit::test::GifContents file = pixkit::test::ReadGifFile(gif, {.max_images = 0}); // the logical screen's size
        ASSERT_EQ(file.failure, "") << name;
        const Picture golden{file.width, file.height, std::vector<unsigned char>(indexes.begin(), indexes.end())};
        ASSERT_EQ(indexes.size(), static_cast<std::size_t>(golden.width) * golden.height) << name;
        const Screen screen = s.ReadScreen();
        EXPECT_TRUE(SameScreen(screen, RowWayScreen(golden, InitialView(golden.width, golden.height - 1, 1)))) << name;
        const auto palette_path = corpus / (std::string(name) + ".palette");
        if (!std::filesystem::exists(palette_path)) continue;
        const std::string bgra = ReadFile(palette_path.string());
        std::vector<GifColorEntry> map;
        for (std::size_t i = 0; i + 3 < bgra.size(); i += 4)
            map.push_back(GifColorEntry{static_cast<unsigned char>(bgra[i + 2]), static_cast<unsigned char>(bgra[i + 1]),
                                        static_cast<unsigned char>(bgra[i])});
        ExpectPalette(screen, map);
    }
}

} // namespace
} // namespace multivue::test
