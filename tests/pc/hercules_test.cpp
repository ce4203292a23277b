// The Hercules adapter's memory: layout, both pages, the video BIOS.
#include <cstring>

#include "pc/graphics.h"
#include "pc/video.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

// Drives the Hercules mode from both sides: bytes written straight into the memory that pc_segment
// returns must be seen by getpixel and by the BIOS, and drawn pixels must land at computed
// offsets. The fixture enters the mode before each test, and ReadPixel and WritePixel go through
// interrupt 10h, independently of the graphics calls. The last test leaves the fixture behind and
// repeats the BIOS calls on a linear mode.
class HerculesTest : public PcTest {
protected:
    void SetUp() override {
        PcTest::SetUp();
        // A failed ASSERT in SetUp makes googletest skip the test body, so no test touches the
        // memory unless the driver registered and the mode was entered.
        ASSERT_EQ(registerbgidriver(Herc_driver), HERCMONO);
        int driver = HERCMONO, mode = HERCMONOHI;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }
    unsigned ReadPixel(int x, int y) {
        union REGS regs{};
        regs.h.ah = 0x0D;
        regs.x.cx = static_cast<uint16_t>(x);
        regs.x.dx = static_cast<uint16_t>(y);
        // One union serves as input and output: AL comes back over the request, and the carry flag
        // must be clear even for a pixel off the screen.
        int86(0x10, &regs, &regs);
        EXPECT_EQ(regs.x.cflag, 0);
        return regs.h.al;
    }
    void WritePixel(int x, int y, uint8_t al) {
        union REGS in{}, out{};
        in.h.ah = 0x0C;
        in.h.al = al;
        in.x.cx = static_cast<uint16_t>(x);
        in.x.dx = static_cast<uint16_t>(y);
        int86(0x10, &in, &out);
    }
};

TEST_F(HerculesTest, RowsAreInterleavedInFourBanksLeftmostPixelHighBit) {
    unsigned char *page0 = pc_segment(PC_HERC_PAGE0);
    ASSERT_NE(page0, nullptr);
    // 5 % 4 gives bank 1 and 5 / 4 gives row 1 of it: 8192 + 90 = 8282. 0xA0 is binary 10100000,
    // so pixels 0 and 2 are lit.
    page0[8282] = 0xA0; // row 5: bank 1, second row of the bank
    const unsigned expected[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(getpixel(x, 5), expected[x]) << x;
        EXPECT_EQ(ReadPixel(x, 5), expected[x]) << x;
    }
    putpixel(0, 4, 1); // row 4: bank 0, second row
    EXPECT_EQ(page0[90], 0x80);
    putpixel(719, 347, 1); // the last pixel: bank 3, row 86 of the bank, byte 89
    EXPECT_EQ(page0[3 * 8192 + 86 * 90 + 89], 0x01);
    putpixel(9, 2, 1);
    EXPECT_EQ(page0[2 * 8192 + 1], 0x40);
}

TEST_F(HerculesTest, PageOneIsTheSecondHalfAndIsNotShown) {
    unsigned char *page0 = pc_segment(PC_HERC_PAGE0);
    unsigned char *page1 = pc_segment(PC_HERC_PAGE1);
    ASSERT_NE(page1, nullptr);
    EXPECT_EQ(page1, page0 + PC_SEGMENT_BYTES);
    EXPECT_EQ(page0, Display().hercules);
    EXPECT_EQ(pc_segment(0xA000), nullptr);
    // Page 0 must still read 0 although the page behind it is full of ones.
    std::memset(page1, 0xFF, PC_SEGMENT_BYTES);
    EXPECT_EQ(getpixel(0, 0), 0u);
    // The save and restore of a whole page, as the inspection does.
    putpixel(3, 3, 1);
    std::memcpy(page1, page0, PC_SEGMENT_BYTES);
    cleardevice();
    EXPECT_EQ(getpixel(3, 3), 0u);
    EXPECT_EQ(page1[HerculesRowOffset(3)], 0x10);
    std::memcpy(page0, page1, PC_SEGMENT_BYTES);
    EXPECT_EQ(getpixel(3, 3), 1u);
}

TEST_F(HerculesTest, BiosWritesReplaceOrExclusiveOr) {
    WritePixel(10, 10, 0x01);
    EXPECT_EQ(ReadPixel(10, 10), 1u);
    // Bit 7 of AL asks for exclusive or and the low bits are the colour, so 0x81 flips the pixel:
    // 1 to 0 here, then back to 1.
    WritePixel(10, 10, 0x81);
    EXPECT_EQ(ReadPixel(10, 10), 0u);
    WritePixel(10, 10, 0x81);
    EXPECT_EQ(ReadPixel(10, 10), 1u);
    WritePixel(10, 10, 0x00);
    EXPECT_EQ(ReadPixel(10, 10), 0u);
    WritePixel(720, 0, 0x01); // off the screen: nothing
    EXPECT_EQ(ReadPixel(720, 0), 0u);
    EXPECT_EQ(ReadPixel(0, 348), 0u);
}

TEST_F(HerculesTest, OtherInterruptsAndFunctionsDoNothing) {
    union REGS regs{};
    regs.h.ah = 0x00;
    regs.h.al = 0x13;
    int86(0x10, &regs, &regs);
    EXPECT_EQ(regs.x.cflag, 1);
    regs = {};
    regs.h.ah = 0x0C;
    regs.h.al = 1;
    int86(0x21, &regs, &regs);
    EXPECT_EQ(regs.x.cflag, 1);
    EXPECT_EQ(ReadPixel(0, 0), 0u);
}

// The video BIOS on a linear mode, and after the program has left it.
TEST_F(PcTest, BiosPixelsOnALinearModeAlsoAfterLeavingIt) {
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    putpixel(639, 479, 12);
    closegraph();
    union REGS regs{};
    regs.h.ah = 0x0D;
    regs.x.cx = 639;
    regs.x.dx = 479;
    EXPECT_EQ(int86(0x10, &regs, &regs) & 0xFF, 12);
    // CX and DX are not loaded again: this call and the next rely on int86 leaving them at (639,
    // 479). The pixel goes from 12 to 12 ^ 1 = 13.
    regs.h.ah = 0x0C;
    regs.h.al = 0x81;
    int86(0x10, &regs, &regs);
    EXPECT_EQ(Display().linear[479 * 640 + 639], 13);
    regs.h.ah = 0x0C;
    regs.h.al = 0x7F; // masked to 16 colours
    int86(0x10, &regs, &regs);
    EXPECT_EQ(Display().linear[479 * 640 + 639], 15);
    // One past the right edge. AL still holds 0x7F from the write, so reading 0 shows that the
    // call does store a result.
    regs.x.cx = 640;
    regs.h.ah = 0x0D;
    int86(0x10, &regs, &regs);
    EXPECT_EQ(regs.h.al, 0);
}

} // namespace
} // namespace pc::test
