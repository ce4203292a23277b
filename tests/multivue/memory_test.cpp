// multivue with a small heap (PIXKIT_MEMORY): the screen buffer's rows, and
// the row image of the 256-colour drawing.
#include <gtest/gtest.h>

#include "multivue_session.h"
#include "reference_drawing.h"

namespace multivue::test {
namespace {

// The heap the buffer of a `width` x `height` screen takes with `rows` rows.
std::string HeapFor(int32_t width, int32_t height, int32_t rows, int64_t extra = 0) {
    return std::to_string(int64_t{height} * int64_t{sizeof(unsigned char *)} + int64_t{rows} * width + extra);
}

const char kAborted[] = "\nMultivue: Failed to allocate memory required, aborted.\n";

TEST(MultivueMemory, RequiredRowsMissing) {
    struct Case {
        const char *what;
        std::string memory;
    } cases[] = {
        {"the row table", HeapFor(640, 480, 0, -1)},
        {"row 0", HeapFor(640, 480, 1, -1)},
        {"row 1", HeapFor(640, 480, 1)},
        {"row 30", HeapFor(640, 480, 30)},
    };
    Session s;
    const std::string gif = s.Gif(PictureGif(PatternPicture(640, 480, 16), 4));
    for (const Case &c : cases) {
        RunResult r = s.Run({"-q", gif}, "", {{"PIXKIT_MEMORY", c.memory}});
        EXPECT_EQ(r.status, 253) << c.what;
        EXPECT_EQ(r.err, kAborted) << c.what;
    }
}

// Memory for 200 of 480 rows: row 200 fails, 27 rows go back, row 172 is
// the last and takes every row decoded below it; rows 0..171 are shown.
TEST(MultivueMemory, RowsRunningOutAfterRow30) {
    struct Case {
        int32_t rows_that_fit, last_line;
    } cases[] = {{200, 172}, {31, 3}};
    const Picture picture = PatternPicture(640, 480, 16);
    for (const Case &c : cases) {
        Session s;
        RunResult r = s.Run({"-q", s.Gif(PictureGif(picture, 4))}, "",
                            {{"PIXKIT_MEMORY", HeapFor(640, 480, c.rows_that_fit)}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "\nMultivue: Failed to allocate all memory required, last line " +
                             std::to_string(c.last_line) + ".\n");
        const ViewModel view = InitialView(640, c.last_line, 1);
        EXPECT_EQ(view.origin_y, (479 - c.last_line) / 2);
        EXPECT_TRUE(SameScreen(s.ReadScreen(), PixelWayScreen(picture, view))) << c.rows_that_fit;
    }
}

// The fast way's row image (4 + 320 bytes) comes from the heap as well.
TEST(MultivueMemory, RowImageOfTheFastWay) {
    Session s;
    const Picture picture = PatternPicture(320, 200, 256);
    const std::string gif = s.Gif(PictureGif(picture, 8));
    RunResult r = s.Run({"-q", "-u", "svga256.2", gif}, "", {{"PIXKIT_MEMORY", HeapFor(320, 200, 200, 4 + 320 - 1)}});
    EXPECT_EQ(r.status, 253);
    EXPECT_EQ(r.err, kAborted);
    EXPECT_EQ(s.State()["mode"], "graphics");  // left as it was
    EXPECT_EQ(s.Tones(), "500 10\n");

    r = s.Run({"-q", "-u", "svga256.2", gif}, "", {{"PIXKIT_MEMORY", HeapFor(320, 200, 200, 4 + 320)}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(SameScreen(s.ReadScreen(), RowWayScreen(picture, InitialView(320, 199, 1))));
}

} // namespace
} // namespace multivue::test
