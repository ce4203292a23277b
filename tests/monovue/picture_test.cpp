// What monovue draws: the Hercules memory after a scripted session, against
// the picture the reference in monovue_session.h gives for the same
// logical screen, mapping, settings and view. The views of the cases are
// worked out by hand in the comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "monovue_session.h"

namespace monovue_test {
namespace {

// ------------------------------------------------------------- pictures

// 64 x 48 screen, background index 3 of a global map, three overlapping
// images: the first two with local maps A and B, the third without; every
// image is shown in map B, the last local one.
TestGif OverlayGif() {
    TestGif gif;
    gif.width = 64;
    gif.height = 48;
    gif.bits = 4;
    gif.background = 3;
    gif.palette = MixedPalette(4, 11);
    TestImage a = NoiseImage(0, 0, 40, 30, 2, 12);
    a.bits = 2;
    a.palette = {{255, 255, 255}, {0, 0, 0}, {200, 10, 10}, {10, 10, 20}};
    TestImage b = NoiseImage(20, 10, 40, 30, 2, 13);
    b.bits = 2;
    b.palette = {{0, 0, 0}, {255, 255, 255}, {20, 20, 20}, {180, 180, 180}};
    TestImage c = NoiseImage(10, 20, 30, 20, 2, 14);
    gif.images = {a, b, c};
    return gif;
}

// An 8-bit global map of light colours and a full-screen image using all
// 256 indices, then a small image with a local map of two entries: indices
// 2..255 are past the map in use and show black.
TestGif BeyondTheMapGif() {
    TestGif gif = NoiseGif(60, 40, 21);
    for (GifColorEntry &c : gif.palette) c = {240, 240, 240};
    TestImage small = NoiseImage(5, 5, 10, 10, 1, 22);
    small.bits = 1;
    small.palette = {{0, 0, 0}, {255, 255, 255}};
    gif.images.push_back(small);
    return gif;
}

// An image whose every row differs, stored interlaced.
TestGif InterlacedGif() {
    TestGif gif = NoiseGif(40, 37, 31);
    gif.images[0].interlaced = true;
    return gif;
}

// The background of the logical screen shows around a smaller image.
TestGif FramedGif() {
    TestGif gif = NoiseGif(320, 200, 41);
    gif.images[0] = NoiseImage(50, 50, 100, 80, 8, 42);
    return gif;
}

struct PictureCase {
    const char *name;
    TestGif gif;
    std::vector<std::string> args;
    std::string keys;
    Settings settings;
    View view;
};

void PrintTo(const PictureCase &c, std::ostream *os) { *os << c.name; }

const TestGif kScreen320 = NoiseGif(320, 200);
const TestGif kWide1000 = NoiseGif(1000, 500, 5);

Settings Method(int method, int dither = 2, int zoom = 1, bool invert = false, int threshold = 5000) {
    Settings s;
    s.method = method;
    s.dither = dither;
    s.zoom = zoom;
    s.invert = invert;
    s.threshold = threshold;
    return s;
}

const PictureCase kCases[] = {
    // 320 x 200 at zoom 1: origin ((719 - 320) / 2 = 199, rounded down to
    // 192; (347 - 200) / 2 = 73).
    {"Background320x200", kScreen320, {}, "esc", Method(0), {0, 0, 192, 73}},
    {"BackgroundInverted", kScreen320, {"-i"}, "", Method(0, 2, 1, true), {0, 0, 192, 73}},
    {"Threshold", kScreen320, {"-m", "1"}, "", Method(1), {0, 0, 192, 73}},
    {"ThresholdFromMapping4At40PercentInverted", kScreen320, {"-m", "4", "-t", "40", "-i"}, "",
     Method(1, 2, 1, true, 40 * 255), {0, 0, 192, 73}},
    {"ThresholdZeroPercentIsLevel1", kScreen320, {"-m", "1", "-t", "0"}, "", Method(1, 2, 1, false, 1), {0, 0, 192, 73}},
    {"ThresholdFullLightsNothing", kScreen320, {"-m", "1", "-t", "100"}, "", Method(1, 2, 1, false, 25500),
     {0, 0, 192, 73}},
    {"InvertKey", kScreen320, {"-m", "1"}, "i", Method(1, 2, 1, true), {0, 0, 192, 73}},
    {"InvertKeyTwice", kScreen320, {"-m", "1"}, "i I", Method(1), {0, 0, 192, 73}},
    {"Dither2", kScreen320, {"-m", "2"}, "", Method(2, 2), {0, 0, 192, 73}},
    {"Dither3FromMapping5", kScreen320, {"-m", "5", "-d", "3"}, "", Method(2, 3), {0, 0, 192, 73}},
    {"Dither4From1", kScreen320, {"-m", "2", "-d", "1"}, "", Method(2, 4), {0, 0, 192, 73}},
    {"Dither4From9", kScreen320, {"-m", "2", "-d", "9"}, "", Method(2, 4), {0, 0, 192, 73}},
    {"Dither3ByKey", kScreen320, {"-m", "2"}, "h", Method(2, 3), {0, 0, 192, 73}},
    {"Dither4To2ByKey", kScreen320, {"-m", "2", "-d", "4"}, "h", Method(2, 2), {0, 0, 192, 73}},
    {"DitherInverted", kScreen320, {"-m", "2", "-d", "3", "-i"}, "", Method(2, 3, 1, true), {0, 0, 192, 73}},
    {"DitherDarkerByDelete", kScreen320, {"-m", "2"}, "del del", Method(2, 2, 1, false, 7000), {0, 0, 192, 73}},
    {"DitherBrighterByInsert", kScreen320, {"-m", "2"}, "ins ins", Method(2, 2, 1, false, 3000), {0, 0, 192, 73}},
    {"ThresholdInsertTo1", kScreen320, {"-m", "1"}, "ins ins ins ins ins", Method(1, 2, 1, false, 1), {0, 0, 192, 73}},
    {"ThresholdInsertBelowZero", kScreen320, {"-m", "1"}, "ins ins ins ins ins ins", Method(1, 2, 1, false, -999),
     {0, 0, 192, 73}},
    {"MappingKeyFromDitherToBackground", kScreen320, {"-m", "2"}, "m", Method(0), {0, 0, 192, 73}},
    {"MappingKeyThreeTimesComesBack", kScreen320, {"-m", "1"}, "m M m", Method(1), {0, 0, 192, 73}},
    {"NegativeMappingDrawsNothing", kScreen320, {"-m", "-1"}, "", Method(-1), {0, 0, 192, 73}},
    {"NegativeMappingMinus2ThenKeyStillNothing", kScreen320, {"-m", "-2"}, "m", Method(-1), {0, 0, 192, 73}},
    {"NegativeMappingBroughtBackByKey", kScreen320, {"-m", "-1"}, "m", Method(0), {0, 0, 192, 73}},
    {"OnlyTheImageAreaIsInverted", FramedGif(), {"-i"}, "", Method(0, 2, 1, true), {0, 0, 192, 73}},

    // Zoom in from 1 to 2: 640 columns fit, origin (719 - 640) / 2 = 39,
    // rounded down to 32; 400 rows do not: PanY 0 + 347 / 4 = 86, then
    // held at (400 - 348) / 2 = 26 since (200 - 86) * 2 < 348.
    {"ZoomIn", kScreen320, {}, "u", Method(0, 2, 2), {0, 26, 32, 0}},
    // -z 4 then out to 2: 640 columns fit again (origin 32); PanY
    // 0 - 347 / 8 becomes 0.
    {"ZoomOut", kScreen320, {"-z", "4"}, "d", Method(0, 2, 2), {0, 0, 32, 0}},
    // -z 3: 960 x 600, both axes pan from 0.
    {"Zoom3", kScreen320, {"-z", "3", "-m", "1"}, "", Method(1, 2, 3), {0, 0, 0, 0}},
    // D from 3 halves to 1.
    {"ZoomOutFrom3To1", kScreen320, {"-z", "3"}, "d", Method(0), {0, 0, 192, 73}},
    {"DitherZoomed", kScreen320, {"-m", "2", "-d", "3", "-z", "2"}, "", Method(2, 3, 2), {0, 0, 32, 0}},
    {"DitherZoomed4", kScreen320, {"-m", "2", "-d", "4", "-z", "4"}, "down", Method(2, 4, 4), {0, 43, 0, 0}},
    // At zoom 200 a vertical pan moves 173 / 200 = 0 rows; a horizontal
    // one 359 / 200 = 1 column.
    {"Zoom200PansOneColumnAndNoRow", kScreen320, {"-z", "200"}, "down right", Method(0, 2, 200), {1, 0, 0, 0}},
    // At zoom 400 neither axis moves.
    {"Zoom400PansNothing", kScreen320, {"-z", "400", "-i"}, "down right", Method(0, 2, 400, true), {0, 0, 0, 0}},

    // 1000 x 500: one pan right asks for 359 columns and is held at
    // 1000 - 720 = 280; down asks for 173 rows and is held at 152.
    {"WidePanRightHeldAt280", kWide1000, {}, "right", Method(0), {280, 0, 0, 0}},
    {"WidePanRightTwice", kWide1000, {}, "right right", Method(0), {280, 0, 0, 0}},
    {"WidePanDownHeldAt152", kWide1000, {"-m", "1"}, "down", Method(1), {0, 152, 0, 0}},
    {"WideBottomRightCorner", kWide1000, {"-m", "2"}, "right down right down", Method(2), {280, 152, 0, 0}},
    {"WideBackToTopLeft", kWide1000, {}, "right down left up", Method(0), {0, 0, 0, 0}},
    {"WideLeftAndUpAtTheStart", kWide1000, {}, "left up", Method(0), {0, 0, 0, 0}},
    // Zoom 1 to 2 adds 719 / 4 = 179 columns and 347 / 4 = 86 rows.
    {"WideZoomInAdds179", kWide1000, {}, "u", Method(0, 2, 2), {179, 86, 0, 0}},
    // Then out again: 179 - 719 / 4 = 0, 86 - 347 / 4 = 0.
    {"WideZoomInAndOut", kWide1000, {}, "u d", Method(0), {0, 0, 0, 0}},

    // 720 columns fit exactly: origin (719 - 720) / 2 = 0; nothing pans.
    {"Exactly720Wide", NoiseGif(720, 100, 51), {}, "right", Method(0), {0, 0, 0, 123}},
    // 721 columns: pan right is held at PanX 1.
    {"Wide721PansToColumn1", NoiseGif(721, 100, 52), {"-m", "1"}, "right", Method(1), {1, 0, 0, 123}},

    {"InterlacedRowsInPlace", InterlacedGif(), {"-m", "1"}, "", Method(1), {0, 0, 336, 155}},
    {"InterlacedRowsInPlaceZoomed", InterlacedGif(), {"-m", "1", "-z", "5"}, "", Method(1, 2, 5), {0, 0, 256, 81}},
    {"ImagesOverlayInTheLastLocalMap", OverlayGif(), {"-m", "1"}, "", Method(1), {0, 0, 320, 149}},
    {"ImagesOverlayBackground", OverlayGif(), {}, "", Method(0), {0, 0, 320, 149}},
    {"IndicesBeyondTheMapAreBlack", BeyondTheMapGif(), {"-m", "1"}, "", Method(1), {0, 0, 328, 153}},
    {"IndicesBeyondTheMapDithered", BeyondTheMapGif(), {"-m", "2"}, "", Method(2), {0, 0, 328, 153}},
    {"LocalMapKeptWholeAfterAnImageWithoutOne", LocalMapThenNoneGif(), {"-m", "1"}, "", Method(1), {0, 0, 328, 153}},
    // Lower than the dither block (2 rows for N = 4), 21 columns (a last
    // block of one column).
    {"ScreenLowerThanTheBlock", NoiseGif(21, 2, 61), {"-m", "2", "-d", "4"}, "", Method(2, 4), {0, 0, 344, 172}},
    {"PartialLastBlock", NoiseGif(23, 9, 62), {"-m", "2", "-d", "3", "-z", "3"}, "", Method(2, 3, 3),
     {0, 0, 320, 160}},
};

class Pictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, TheScreenShowsTheReferenceDrawing) {
    const PictureCase &c = GetParam();
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "-q");
    const Outcome o = RunMonovue(c.gif, Keys(args, c.keys));
    ASSERT_EQ(o.run.status, 0) << o.run.err;
    const Logical l = Compose(c.gif);
    const Picture expected = Render(l, c.settings, c.view);
    EXPECT_TRUE(SamePicture(PictureOf(o.page0), expected));
    if (c.settings.method >= 0 && c.settings.method <= 2 && c.settings.threshold > 0 && c.settings.threshold < 25500) {
        EXPECT_NE(LitBox(expected), Box{}) << "the case should light something";
    }
}

INSTANTIATE_TEST_SUITE_P(Monovue, Pictures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PictureCase> &info) { return std::string(info.param.name); });

// ------------------------------------------------------ worked examples

TEST(PictureExamples, A320x200ImageOccupiesColumns192To511AndRows73To272) {
    const Outcome o = RunMonovue(PlainGif(320, 200, {255, 255, 255}), Keys({"-q"}, ""));
    EXPECT_EQ(LitBox(PictureOf(o.page0)), (Box{192, 73, 511, 272}));
    // Every pixel of the box is lit.
    const Picture p = PictureOf(o.page0);
    EXPECT_EQ(std::count(p.begin(), p.end(), 1), 320 * 200);
}

TEST(PictureExamples, Grey128BlockOfTwoLightsTheCellsOf1And2) {
    // Four pixels of (128, 128, 128): L = 12800 each, sum 51200, / 2550 =
    // 20, * 5000 = 100000, / 50000 = level 2. Origin (352, 172).
    const Outcome o = RunMonovue(PlainGif(2, 2, {128, 128, 128}), Keys({"-q", "-m", "2"}, ""));
    const Picture p = PictureOf(o.page0);
    EXPECT_EQ(PixelOf(o.page0, 352, 172), 1); // matrix 1
    EXPECT_EQ(PixelOf(o.page0, 353, 172), 0); // matrix 3
    EXPECT_EQ(PixelOf(o.page0, 352, 173), 0); // matrix 4
    EXPECT_EQ(PixelOf(o.page0, 353, 173), 1); // matrix 2
    EXPECT_EQ(std::count(p.begin(), p.end(), 1), 2);

    // At level 1 (-t 0) any block with a non-zero quotient lights all.
    const Outcome all = RunMonovue(PlainGif(2, 2, {128, 128, 128}), Keys({"-q", "-m", "2", "-t", "0"}, ""));
    EXPECT_EQ(LitBox(PictureOf(all.page0)), (Box{352, 172, 353, 173}));
    const Picture q = PictureOf(all.page0);
    EXPECT_EQ(std::count(q.begin(), q.end(), 1), 4);
}

TEST(PictureExamples, Grey120BlockOfThreeHasLevel4) {
    // 9 x 12000 = 108000, / 2550 = 42, * 5000 / 50000 = 4: the cells of
    // 1, 2, 3 and 4 are the middle row and the bottom middle. Origin
    // ((719 - 3) / 2 = 358 -> 352, (347 - 3) / 2 = 172).
    const Outcome o = RunMonovue(PlainGif(3, 3, {120, 120, 120}), Keys({"-q", "-m", "2", "-d", "3"}, ""));
    const Picture p = PictureOf(o.page0);
    for (auto [x, y] : {std::pair{352, 173}, {353, 173}, {354, 173}, {353, 174}}) EXPECT_EQ(PixelOf(o.page0, x, y), 1);
    EXPECT_EQ(std::count(p.begin(), p.end(), 1), 4);
}

TEST(PictureExamples, Grey50IsDarkAndGrey51LitAtTheFirstThreshold) {
    TestGif gif = PlainGif(2, 1, {50, 50, 50});
    gif.bits = 2;
    gif.palette = {{0, 0, 0}, {50, 50, 50}, {51, 51, 51}, {0, 0, 0}};
    gif.images[0].pixels = {1, 2};
    const Outcome o = RunMonovue(gif, Keys({"-q", "-m", "1"}, ""));
    // Origin ((719 - 2) / 2 = 358 -> 352, (347 - 1) / 2 = 173).
    EXPECT_EQ(PixelOf(o.page0, 352, 173), 0);
    EXPECT_EQ(PixelOf(o.page0, 353, 173), 1);
}

TEST(PictureExamples, The721stColumnShowsInScreenColumn719AfterPanningRight) {
    TestGif gif = PlainGif(721, 10, {255, 255, 255});
    for (int y = 0; y < 10; ++y) {
        gif.images[0].pixels[static_cast<std::size_t>(y * 721)] = 0; // first column dark
        gif.images[0].pixels[static_cast<std::size_t>(y * 721 + 719)] = 0;
    }
    const Outcome first = RunMonovue(gif, Keys({"-q"}, ""));
    EXPECT_EQ(PixelOf(first.page0, 0, 169), 0);   // column 0
    EXPECT_EQ(PixelOf(first.page0, 719, 169), 0); // column 719
    const Outcome panned = RunMonovue(gif, Keys({"-q"}, "right"));
    EXPECT_EQ(PixelOf(panned.page0, 0, 169), 1);   // column 1
    EXPECT_EQ(PixelOf(panned.page0, 718, 169), 0); // column 719
    EXPECT_EQ(PixelOf(panned.page0, 719, 169), 1); // column 720, the last
}

TEST(PictureExamples, AFileWithoutColourMapsIsShownAsAGreyRamp) {
    // Written with a global map of 4 entries, which is then taken out (the
    // size field stays 2 bits).
    const TestGif gif = NoiseGif(40, 20, 71, 2);
    // The reference: indices 0..3 as black, 85, 170, white.
    Logical l = Compose(gif);
    l.map = {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}};
    for (const auto &[args, settings] : {std::pair{std::vector<std::string>{"-q", "-m", "1"}, Method(1)},
                                         std::pair{std::vector<std::string>{"-q", "-m", "2"}, Method(2)}}) {
        Session s = Keys(args, "");
        s.bytes = WithoutGlobalMap(gif);
        const Outcome o = RunMonovue(gif, s);
        ASSERT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_TRUE(SamePicture(PictureOf(o.page0), Render(l, settings, FirstView(l, 1)))) << args[2];
    }
}

} // namespace
} // namespace monovue_test
