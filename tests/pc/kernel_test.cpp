// The graphics kernel's primitives against expected pixels, on the Hercules
// mode and on linear modes of 16 and 256 colours.
#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "pc/graphics.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

// Runs each drawing primitive on three modes and compares the screen, pixel by pixel, with values
// worked out in the test. A ModeCase gives the driver and mode to enter and the geometry to
// expect; KernelTest enters it before each test. Drawing goes through the public calls, while
// checks mostly read display memory directly, so they do not depend on the viewport. ModesTest,
// further down, covers entering modes, adapter detection and result codes.
struct ModeCase {
    const char *name;
    int driver, mode;
    int width, height, colors;
};

// googletest finds this by argument-dependent lookup and prints the mode's name in place of the
// struct's raw bytes.
void PrintTo(const ModeCase &mode, std::ostream *out) { *out << mode.name; }

class KernelTest : public PcTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    void SetUp() override {
        PcTest::SetUp();
        EnterMode(GetParam().driver, GetParam().mode);
    }
    // Takes screen coordinates whatever the viewport's origin is, and still works after
    // closegraph, when the drawing calls are refused.
    unsigned At(int x, int y) { return ScreenPixel(Display(), x, y); }
    // The colour counts are powers of two, so this is also the mask of a pixel's bits: 1, 15 or
    // 255.
    int MaxColor() const { return GetParam().colors - 1; }

    // Colours every pixel of the screen by a pattern of its coordinates.
    void Paint() {
        // putpixel counts from the viewport's origin, so call this before moving the viewport.
        // With two colours the pattern is a checkerboard, since 7x + 3y is odd exactly when x + y
        // is.
        for (int y = 0; y <= getmaxy(); ++y)
            for (int x = 0; x <= getmaxx(); ++x) putpixel(x, y, (x * 7 + y * 3) % (MaxColor() + 1));
    }
    // Must use the same formula as Paint. It holds for on-screen coordinates only, as a negative
    // sum would give a negative remainder.
    unsigned Painted(int x, int y) const { return static_cast<unsigned>((x * 7 + y * 3) % (MaxColor() + 1)); }

    // Guards beyond the mode's memory: the linear buffer's bytes after the
    // screen, or Hercules page 1 and the unused tail of each bank.
    void SetGuards() {
        DisplayMemory &d = Display();
        // Needs a graphics mode to be active, because getmaxx gives -1 outside one and the size
        // would come out wrong.
        std::size_t used = static_cast<std::size_t>(getmaxx() + 1) * static_cast<std::size_t>(getmaxy() + 1);
        std::memset(d.linear + used, 0x5A, 4096);
        std::memset(d.hercules + kHerculesPageBytes, 0x5A, kHerculesPageBytes);
        // Each bank holds 348 / 4 = 87 rows of 90 bytes, 7830 in total, which leaves 362 unused
        // bytes before the next bank.
        for (int bank = 0; bank < 4; ++bank) std::memset(d.hercules + bank * 8192 + 87 * 90, 0x5A, 8192 - 87 * 90);
    }
    void ExpectGuards() {
        DisplayMemory &d = Display();
        std::size_t used = static_cast<std::size_t>(getmaxx() + 1) * static_cast<std::size_t>(getmaxy() + 1);
        for (std::size_t i = 0; i < 4096; ++i) ASSERT_EQ(d.linear[used + i], 0x5A) << "linear guard " << i;
        // SetGuards fills both memories in any mode, but the Hercules guards are compared only
        // when that memory is the one being drawn on.
        if (d.state.memory != Memory::Hercules) return;
        for (std::size_t i = 0; i < kHerculesPageBytes; ++i)
            ASSERT_EQ(d.hercules[kHerculesPageBytes + i], 0x5A) << "page 1 byte " << i;
        for (int bank = 0; bank < 4; ++bank)
            for (int i = 87 * 90; i < 8192; ++i) ASSERT_EQ(d.hercules[bank * 8192 + i], 0x5A) << "bank tail " << i;
    }
};

const ModeCase kModes[] = {
    {"Hercules", HERCMONO, HERCMONOHI, 720, 348, 2},
    {"Vga16", VGA, VGAHI, 640, 480, 16},
    {"Ibm8514", IBM8514, IBM8514HI, 1024, 768, 256},
};
// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Modes, KernelTest, ::testing::ValuesIn(kModes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(KernelTest, ModeGeometryAndClearedScreen) {
    EXPECT_EQ(getmaxx(), GetParam().width - 1);
    EXPECT_EQ(getmaxy(), GetParam().height - 1);
    EXPECT_EQ(getmaxcolor(), MaxColor());
    const AdapterState &state = Display().state;
    EXPECT_EQ(state.graphics, 1u);
    EXPECT_EQ(state.driver, GetParam().driver);
    EXPECT_EQ(state.width, GetParam().width);
    EXPECT_EQ(state.colors, GetParam().colors);
    // The sampling steps still reach each Hercules bank and each bit position in a byte, since 7
    // shares no factor with 4, nor 5 with 8.
    for (int y = 0; y < GetParam().height; y += 7)
        for (int x = 0; x < GetParam().width; x += 5) ASSERT_EQ(At(x, y), 0u);
}

// Each line's exact pixels, drawn at an offset of (10, 10).
struct LineCase {
    int x1, y1, x2, y2;
    // Where the exact line falls halfway between two pixels, the larger coordinate is taken: from
    // (0, 0) to (4, 1), x = 2 gives y = 0.5 and so the pixel (2, 1). Being a set, this cannot tell
    // a pixel drawn twice from one drawn once.
    std::set<std::pair<int, int>> pixels;
};
const LineCase kLines[] = {
    {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},         // horizontal
    {6, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},         // backwards
    {4, 1, 4, 5, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},         // vertical
    {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},                 // diagonal
    {0, 4, 4, 0, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},         // anti-diagonal
    {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},         // shallow: halves round up
    {4, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},         // the same, either way round
    {1, 0, 2, 4, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}}},         // steep
    {0, 6, 6, 4, {{0, 6}, {1, 6}, {2, 5}, {3, 5}, {4, 5}, {5, 4}, {6, 4}}}, // shallow, rising
    {5, 5, 5, 5, {{5, 5}}},                                         // a point
};

TEST_P(KernelTest, LinesSetExactlyTheirPixels) {
    for (const LineCase &c : kLines) {
        cleardevice();
        setcolor(MaxColor());
        line(10 + c.x1, 10 + c.y1, 10 + c.x2, 10 + c.y2);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                // The whole 30 by 30 corner is compared, so a stray pixel fails as surely as a
                // missing one.
                bool expected = c.pixels.count({x - 10, y - 10}) > 0;
                ASSERT_EQ(At(x, y), expected ? static_cast<unsigned>(MaxColor()) : 0u)
                    << "line " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " at " << x << "," << y;
            }
    }
}

TEST_P(KernelTest, ExclusiveOrLinesDrawnTwiceRestoreThePicture) {
    Paint();
    setwritemode(XOR_PUT);
    setcolor(MaxColor());
    // The lines cover both diagonally stepped and straight cases, one that starts and ends off the
    // screen, and a single point. Where two of them cross, the pixel is flipped twice and looks
    // untouched, so the checks below use points that just one line passes through.
    const int lines[][4] = {{0, 0, getmaxx(), getmaxy()}, {0, 20, getmaxx(), 20},   {30, 0, 30, getmaxy()},
                            {-50, 5, 5000, 77},          {3, 3, 9, 100},           {17, 17, 17, 17}};
    for (const auto &l : lines) line(l[0], l[1], l[2], l[3]);
    // Once: the cross-hair shows, each pixel flipped once.
    EXPECT_EQ(At(5, 20), Painted(5, 20) ^ static_cast<unsigned>(MaxColor()));
    EXPECT_EQ(At(30, 40), Painted(30, 40) ^ static_cast<unsigned>(MaxColor()));
    for (const auto &l : lines) line(l[0], l[1], l[2], l[3]);
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x) ASSERT_EQ(At(x, y), Painted(x, y)) << x << "," << y;
    // Painted(5, 20) comes from 35 + 60 = 95, already the highest colour in the 2- and 16-colour
    // modes. A line still drawn by exclusive or would leave 0 there, so the check tells the two
    // write modes apart.
    setwritemode(COPY_PUT);
    line(0, 20, 10, 20);
    EXPECT_EQ(At(5, 20), static_cast<unsigned>(MaxColor()));
}

TEST_P(KernelTest, BarsFillTheirRectangleWithTheFillColour) {
    setfillstyle(SOLID_FILL, 1);
    // Both corners are included: columns 10 to 20 and rows 10 to 15, 66 pixels.
    bar(20, 15, 10, 10); // corners in either order
    for (int y = 5; y < 20; ++y)
        for (int x = 5; x < 25; ++x)
            ASSERT_EQ(At(x, y), x >= 10 && x <= 20 && y >= 10 && y <= 15 ? 1u : 0u) << x << "," << y;
    // An empty fill paints colour 0 and ignores the colour given with it.
    setfillstyle(EMPTY_FILL, 1);
    bar(12, 11, 13, 12);
    EXPECT_EQ(At(12, 11), 0u);
    EXPECT_EQ(At(14, 11), 1u);
    setfillstyle(7, 1); // not supported
    EXPECT_EQ(graphresult(), grError);
}

TEST_P(KernelTest, ViewportClipsEveryPrimitiveAtEveryEdge) {
    Paint();
    SetGuards();
    setviewport(100, 50, 199, 99, 1);
    setcolor(MaxColor());
    setfillstyle(SOLID_FILL, 1);
    // Everything below reaches past all four edges of the viewport.
    bar(-30, -30, 200, 200);
    line(-10, 20, 300, 20);
    line(50, -100, 50, 300);
    line(-1000, -1000, 1000, 1000);
    outtextxy(-4, -4, "Clipped text");
    outtextxy(95, 45, "W");
    // The viewport is 100 by 50 pixels, so its coordinates run from 0 to 99 and 0 to 49; these
    // four points lie just one pixel outside each edge.
    putpixel(-1, 0, 1);
    putpixel(100, 0, 1);
    putpixel(0, -1, 1);
    putpixel(0, 50, 1);
    std::vector<unsigned char> image(imagesize(0, 0, 299, 199), 1);
    // The header is width - 1 and height - 1, each as two bytes with the low byte first: 299 is
    // stored as 43, 1. Placed at (-100, -50) from the viewport's origin, the image starts at the
    // screen's (0, 0) and covers the whole viewport.
    image[0] = 299 & 0xFF, image[1] = 299 >> 8, image[2] = 199, image[3] = 0;
    putimage(-100, -50, image.data(), COPY_PUT);
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x)
            if (x < 100 || x > 199 || y < 50 || y > 99) {
                ASSERT_EQ(At(x, y), Painted(x, y)) << x << "," << y;
            }
    EXPECT_EQ(At(100, 50), 1u); // inside, put last
    ExpectGuards();
}

TEST_P(KernelTest, ScreenEdgesClipWithoutViewportClipping) {
    SetGuards();
    setviewport(10, 10, 20, 20, 0); // origin moved, no clipping
    setfillstyle(SOLID_FILL, 1);
    bar(-100, -100, 5000, 5000);
    for (int y = 0; y <= getmaxy(); y += 3)
        for (int x = 0; x <= getmaxx(); x += 3) ASSERT_EQ(At(x, y), 1u) << x << "," << y;
    setcolor(0);
    // Adding the origin of 10 to INT_MAX, or taking the difference of these ends, does not fit in
    // a 32-bit int. Clipping has to give the right answer for such coordinates without writing
    // outside the screen.
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    line(INT_MAX, INT_MIN, INT_MIN, INT_MAX);
    // With the origin at (10, 10) this runs down the screen's column 0, starting at row 0.
    line(-10, -10, -10, INT_MAX);
    putpixel(INT_MAX, INT_MAX, 0);
    putpixel(INT_MIN, 0, 0);
    // The first cell already reaches past INT_MAX before its eight columns are done.
    outtextxy(INT_MAX - 3, 0, "far");
    outtextxy(INT_MIN, INT_MIN, "far");
    std::vector<unsigned char> image(4 + 20 * 20, 0);
    image[0] = image[2] = 19;
    putimage(INT_MIN, INT_MAX, image.data(), COPY_PUT);
    putimage(INT_MAX, 0, image.data(), COPY_PUT);
    // The origin shifts the image to getmaxx() - 5 and getmaxy() - 5, so 6 of its 20 columns and 6
    // of its 20 rows are visible.
    putimage(getmaxx() - 15, getmaxy() - 15, image.data(), COPY_PUT); // over the bottom-right corner
    EXPECT_EQ(At(getmaxx(), getmaxy()), 0u);
    EXPECT_EQ(At(getmaxx() - 5, getmaxy() - 5), 0u); // the image's corner, the origin being (10, 10)
    EXPECT_EQ(At(getmaxx() - 6, getmaxy() - 5), 1u);
    ExpectGuards();
}

TEST_P(KernelTest, ClearViewportClearsOnlyTheViewport) {
    setfillstyle(SOLID_FILL, 1);
    bar(0, 0, getmaxx(), getmaxy());
    // On Hercules, pixels 200 and 201 share byte 25 of their row, so clearing up to 200 must
    // change one bit of that byte and keep the rest. Column 120 starts a byte, so the left edge
    // falls between bytes.
    setviewport(120, 86, 200, 94, 1);
    clearviewport();
    EXPECT_EQ(At(120, 86), 0u);
    EXPECT_EQ(At(200, 94), 0u);
    EXPECT_EQ(At(119, 86), 1u);
    EXPECT_EQ(At(201, 94), 1u);
    EXPECT_EQ(At(150, 95), 1u);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    cleardevice();
    EXPECT_EQ(At(0, 0), 0u);
}

TEST_P(KernelTest, BadViewportIsRefused) {
    // Refused because the right edge is left of the left edge; the next call reaches one column
    // beyond the screen. A refused call must leave the previous viewport in force.
    setviewport(10, 10, 5, 20, 1);
    EXPECT_EQ(graphresult(), grError);
    setviewport(0, 0, getmaxx() + 1, 10, 1);
    EXPECT_EQ(graphresult(), grError);
    putpixel(0, 0, 1); // the whole screen is still the viewport
    EXPECT_EQ(At(0, 0), 1u);
}

TEST_P(KernelTest, TextIsEightByEightCellsInTheDrawingColour) {
    EXPECT_EQ(textwidth("Hello"), 40);
    EXPECT_EQ(textwidth(""), 0);
    EXPECT_EQ(textheight("Hello"), 8);
    setcolor(1);
    outtextxy(100, 60, "Hello");
    int lit = 0;
    for (int y = 50; y < 80; ++y)
        for (int x = 90; x < 160; ++x) {
            if (At(x, y) == 0) continue;
            ++lit;
            ASSERT_TRUE(x >= 100 && x < 140 && y >= 60 && y < 68) << x << "," << y;
            ASSERT_EQ(At(x, y), 1u);
        }
    // A floor on the lit pixels, so that text which draws nothing cannot pass the loop above.
    EXPECT_GT(lit, 40);
    // '-' is the five middle columns of row 3; only set pixels are drawn.
    setfillstyle(SOLID_FILL, 1);
    // Text in colour 0 over a filled cell shows both halves of the rule: the set pixels are drawn
    // and the others keep the bar's colour.
    bar(200, 200, 207, 207);
    setcolor(0);
    outtextxy(200, 200, "-");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(At(200 + x, 200 + y), y == 3 && x >= 1 && x <= 5 ? 0u : 1u);
    setcolor(1);
    outtextxy(300, 200, " \x01\xff"); // blank cells draw nothing
    for (int x = 300; x < 324; ++x)
        for (int y = 200; y < 208; ++y) ASSERT_EQ(At(x, y), 0u);
}

TEST_P(KernelTest, ImagesRoundTripWithTheirHeader) {
    // An image takes one byte per pixel in every mode tested, even with two colours: a 4-byte
    // header and 10 x 5 pixels. The corners may be given in either order.
    EXPECT_EQ(imagesize(0, 0, 9, 4), 4u + 50u);
    EXPECT_EQ(imagesize(9, 4, 0, 0), 4u + 50u);
    Paint();
    std::vector<unsigned char> saved(imagesize(30, 40, 39, 44));
    getimage(30, 40, 39, 44, saved.data());
    EXPECT_EQ(saved[0], 9);
    EXPECT_EQ(saved[1], 0);
    EXPECT_EQ(saved[2], 4);
    EXPECT_EQ(saved[3], 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(saved[4 + y * 10 + x], Painted(30 + x, 40 + y));
    cleardevice();
    putimage(200, 100, saved.data(), COPY_PUT);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(At(200 + x, 100 + y), Painted(30 + x, 40 + y));
    EXPECT_EQ(At(199, 100), 0u);
    EXPECT_EQ(At(210, 100), 0u);
    // From here each operation works on what the previous one left, so the order matters.
    // Exclusive or of the image with itself gives 0.
    putimage(200, 100, saved.data(), XOR_PUT);
    for (int x = 0; x < 10; ++x) ASSERT_EQ(At(200 + x, 102), 0u);
    putimage(200, 100, saved.data(), NOT_PUT);
    // Painted(31, 41) comes from 217 + 123 = 340, which is 0, 4 or 84 by mode. Its complement,
    // masked to the mode's bits, is 1, 11 or 171.
    EXPECT_EQ(At(201, 101), ~Painted(31, 41) & static_cast<unsigned>(MaxColor()));
    // The screen holds the image's complement, so the and leaves 0; the or that follows then
    // brings back the image itself.
    putimage(200, 100, saved.data(), AND_PUT);
    EXPECT_EQ(At(201, 101), 0u);
    putimage(200, 100, saved.data(), OR_PUT);
    EXPECT_EQ(At(201, 101), Painted(31, 41));
    putimage(200, 100, saved.data(), 9);
    EXPECT_EQ(graphresult(), grError);
}

TEST_P(KernelTest, ImagesAreClippedAndReadZeroOffScreen) {
    Paint();
    // The rectangle is 7 columns by 6 rows, with the screen's (0, 0) at column 2 of row 3. That is
    // why its byte is 4 + 3 * 7 + 2.
    std::vector<unsigned char> saved(imagesize(-2, -3, 4, 2));
    getimage(-2, -3, 4, 2, saved.data());
    EXPECT_EQ(saved[4 + 0], 0u);                        // (-2, -3)
    EXPECT_EQ(saved[4 + 3 * 7 + 2], Painted(0, 0));     // (0, 0)
    EXPECT_EQ(saved[4 + 5 * 7 + 6], Painted(4, 2));     // (4, 2)
    cleardevice();
    putimage(getmaxx() - 3, getmaxy() - 1, saved.data(), COPY_PUT); // mostly off the screen
    EXPECT_EQ(At(getmaxx() - 1, getmaxy()), 0u);        // image (2, 1): off-screen source
    // Clipping at the left and top must skip the same columns and rows of the source, or the
    // picture would come back shifted.
    putimage(-2, -3, saved.data(), COPY_PUT);           // back where it came from
    EXPECT_EQ(At(0, 0), Painted(0, 0));
    EXPECT_EQ(At(4, 2), Painted(4, 2));
}

// A rectangle whose image would not fit in imagesize's count is refused by
// both: imagesize gives 0 and getimage writes nothing at all.
TEST_P(KernelTest, ImagesTooLargeToCountAreRefusedWithoutWriting) {
    const struct {
        int left, top, right, bottom;
    } cases[] = {
        {0, 0, 65535, 65535},          // 65536 x 65536: 4 + 2^32 bytes
        {-32768, -32768, 32767, 32767}, // the same, around the origin
        {0, 0, 65536, 0},              // wider than the header can say
        {INT_MIN, 0, INT_MAX, 0},
    };
    for (const auto &c : cases) {
        // The size is an unsigned count. 4 + 2^32 would wrap to 4 in 32 bits, and a caller would
        // allocate far too little, so 0 is returned with an error.
        EXPECT_EQ(imagesize(c.left, c.top, c.right, c.bottom), 0u) << c.right;
        EXPECT_EQ(graphresult(), grError);
        // Far smaller than the image asked for, so getimage has to refuse before storing even the
        // header. The graphresult call above has reset the result, so the error checked next is
        // getimage's own.
        unsigned char buffer[64];
        std::memset(buffer, 0xA5, sizeof buffer);
        getimage(c.left, c.top, c.right, c.bottom, buffer);
        EXPECT_EQ(graphresult(), grError) << c.right;
        for (unsigned char byte : buffer) ASSERT_EQ(byte, 0xA5) << c.right;
    }
    // 4 + 65536 * 65535 is 4294901764, which still fits in 32 bits; one more row would not.
    EXPECT_EQ(imagesize(0, 0, 65535, 65534), 4u + 65536u * 65535u); // the largest that counts
}

TEST_P(KernelTest, PaletteEntriesAreSixBitAndShared) {
    const AdapterState &state = Display().state;
    EXPECT_EQ(state.palette[0][0] | state.palette[0][1] | state.palette[0][2], 0);
    EXPECT_EQ(state.palette[1][0], MaxColor() == 1 ? 63 : (MaxColor() == 3 ? 21 : 0));
    setrgbpalette(1, 10, 20, 30);
    // Entry 255 is accepted even in a two-colour mode. Masking keeps the low six bits: 64 becomes
    // 0 and 127 becomes 63. Only an index of 256 or more is an error.
    setrgbpalette(255, 64, 127, 63); // masked to 6 bits
    EXPECT_EQ(state.palette[1][0], 10);
    EXPECT_EQ(state.palette[1][1], 20);
    EXPECT_EQ(state.palette[1][2], 30);
    EXPECT_EQ(state.palette[255][0], 0);
    EXPECT_EQ(state.palette[255][1], 63);
    EXPECT_EQ(graphresult(), grOk);
    setrgbpalette(256, 1, 1, 1);
    EXPECT_EQ(graphresult(), grError);
}

TEST_P(KernelTest, ColoursAreMaskedToTheMode) {
    // 0x1FF has its low nine bits set, so masking gives the highest colour in each mode: 1, 15 or
    // 255.
    putpixel(0, 0, 0x1FF);
    EXPECT_EQ(At(0, 0), static_cast<unsigned>(MaxColor()));
    EXPECT_EQ(getpixel(0, 0), static_cast<unsigned>(MaxColor()));
    EXPECT_EQ(getpixel(-1, 0), 0u);
}

TEST_P(KernelTest, LeavingGraphicsKeepsPictureGeometryAndPalette) {
    setrgbpalette(1, 1, 2, 3);
    putpixel(7, 9, 1);
    closegraph();
    const AdapterState &state = Display().state;
    EXPECT_EQ(state.graphics, 0u);
    EXPECT_EQ(state.width, GetParam().width);
    EXPECT_EQ(state.colors, GetParam().colors);
    EXPECT_EQ(state.palette[1][2], 3);
    EXPECT_EQ(At(7, 9), 1u);
    // The adapter's state keeps its width, while getmaxx answers for the graphics session, which
    // has ended.
    EXPECT_EQ(getmaxx(), -1);
    putpixel(8, 9, 1); // nothing is drawn outside graphics mode
    EXPECT_EQ(graphresult(), grNoInitGraph);
    EXPECT_EQ(At(8, 9), 0u);
    line(0, 0, 10, 10);
    EXPECT_EQ(graphresult(), grNoInitGraph);
}

// ----------------------------------------------------- drivers and modes

class ModesTest : public PcTest {};

TEST_F(ModesTest, EveryStandardDriverEntersItsModes) {
    struct Case {
        int driver, mode, width, height, colors;
    } cases[] = {
        {CGA, CGAC0, 320, 200, 4},        {CGA, CGAHI, 640, 200, 2},      {MCGA, MCGAHI, 640, 480, 2},
        {EGA, EGALO, 640, 200, 16},       {EGA, EGAHI, 640, 350, 16},     {EGA64, EGA64HI, 640, 350, 4},
        {EGAMONO, EGAMONOHI, 640, 350, 2}, {EGAMONO, 0, 640, 350, 2},     {IBM8514, IBM8514LO, 640, 480, 256},
        {IBM8514, IBM8514HI, 1024, 768, 256}, {HERCMONO, HERCMONOHI, 720, 348, 2},
        {ATT400, ATT400HI, 640, 400, 2},  {VGA, VGALO, 640, 200, 16},     {VGA, VGAMED, 640, 350, 16},
        {VGA, VGAHI, 640, 480, 16},       {PC3270, PC3270HI, 720, 350, 2},
    };
    for (const Case &c : cases) {
        // Local copies, because initgraph takes pointers and may write the chosen driver or an
        // error code through them.
        int driver = c.driver, mode = c.mode;
        initgraph(&driver, &mode, nullptr);
        ASSERT_EQ(graphresult(), grOk) << c.driver << "/" << c.mode;
        EXPECT_EQ(driver, c.driver);
        EXPECT_EQ(getmaxx(), c.width - 1);
        EXPECT_EQ(getmaxy(), c.height - 1);
        EXPECT_EQ(getmaxcolor(), c.colors - 1);
        EXPECT_EQ(Display().state.memory, c.driver == HERCMONO ? Memory::Hercules : Memory::Linear);
        closegraph();
    }
}

TEST_F(ModesTest, UnknownDriversAndModesAreResults) {
    struct Case {
        int driver, mode, result;
    } cases[] = {{42, 0, grInvalidDriver}, {-5, 0, grInvalidDriver}, {11, 0, grInvalidDriver},
                 {VGA, 3, grInvalidMode},  {HERCMONO, 1, grInvalidMode}, {EGA, -1, grInvalidMode}};
    for (const Case &c : cases) {
        int driver = c.driver, mode = c.mode;
        initgraph(&driver, &mode, "");
        // A failure is reported twice: in the caller's driver variable and through graphresult.
        EXPECT_EQ(driver, c.result);
        EXPECT_EQ(graphresult(), c.result);
        EXPECT_EQ(graphresult(), grOk); // read once, then reset
        EXPECT_EQ(Display().state.graphics, 0u);
    }
    // With no variable to write to, graphresult is the only way to report the failure.
    initgraph(nullptr, nullptr, "");
    EXPECT_EQ(graphresult(), grError);
}

TEST_F(ModesTest, DetectionFollowsTheAdapter) {
    struct Case {
        const char *adapter;
        int driver, mode;
    } cases[] = {{"vga", VGA, VGAHI},          {"ega", EGA, EGAHI},          {"ega64", EGA64, EGA64HI},
                 {"egamono", EGAMONO, EGAMONOHI}, {"hercules", HERCMONO, HERCMONOHI}, {"cga", CGA, CGAHI},
                 {"mcga", MCGA, MCGAHI},       {"ibm8514", IBM8514, IBM8514HI}, {"att400", ATT400, ATT400HI},
                 {"pc3270", PC3270, PC3270HI}};
    for (const Case &c : cases) {
        Restart("PIXKIT_ADAPTER", c.adapter);
        // Values that match no expected case, so a detectgraph that stored nothing would be
        // noticed.
        int driver = -99, mode = -99;
        detectgraph(&driver, &mode);
        EXPECT_EQ(driver, c.driver) << c.adapter;
        EXPECT_EQ(mode, c.mode) << c.adapter;
        // DETECT asks initgraph to choose, and the driver it picked is written back over the
        // request.
        driver = DETECT;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), grOk) << c.adapter;
        EXPECT_EQ(driver, c.driver);
        // Any driver named works whatever is detected.
        driver = VGA, mode = VGAHI;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), grOk) << c.adapter;
    }
}

TEST_F(ModesTest, NoAdapterMeansNoGraphicsAtAll) {
    Restart("PIXKIT_ADAPTER", "none");
    int driver = 0, mode = 0;
    detectgraph(&driver, &mode);
    EXPECT_EQ(driver, grNotDetected);
    EXPECT_EQ(graphresult(), grNotDetected);
    // Unlike the other adapter settings, this one refuses even a driver asked for by number.
    driver = HERCMONO, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grNotDetected);
    EXPECT_EQ(driver, grNotDetected);
}

TEST_F(ModesTest, ResultMessagesNameTheFault) {
    EXPECT_STREQ(grapherrormsg(grOk), "no error");
    EXPECT_STREQ(grapherrormsg(grFileNotFound), "driver description file not found");
    EXPECT_STREQ(grapherrormsg(grInvalidMode), "the driver has no such mode");
    EXPECT_STREQ(grapherrormsg(12345), "unknown graphics result");
}

} // namespace
} // namespace pc::test
