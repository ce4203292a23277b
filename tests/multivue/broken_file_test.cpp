// multivue on damaged files: what could be read is shown, and where the
// damage is fatal, the library's message and status 255.
#include <gtest/gtest.h>

#include <fstream>

#include "multivue_session.h"
#include "reference_drawing.h"

namespace multivue::test {
namespace {

std::string Bytes(const std::string &path) { return ReadFile(path); }

// The first row of the first image that the library cannot decode from
// `path`; -1 when every row decodes, -2 when the image descriptor cannot
// be read.
int32_t FirstFailingRow(const std::string &path) {
    const pixkit::test::GifContents gif = pixkit::test::ReadGifFile(path, {.placed = false, .max_images = 1});
    if (gif.failing_row >= 0) return gif.failing_row;
    return gif.images.empty() ? -2 : -1;
}

// The whole file cut to the shortest length whose first image still
// decodes up to row `row`, so that row `row` is the first to fail.
std::string CutBeforeRow(const std::string &whole, int32_t row, const std::string &scratch) {
    std::size_t low = 0, high = whole.size(); // rows up to `row` fail at low, not at high
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        WriteBytes(scratch, whole.substr(0, middle));
        const int32_t failing = FirstFailingRow(scratch);
        (failing == -1 || failing >= row ? high : low) = middle;
    }
    WriteBytes(scratch, whole.substr(0, high));
    EXPECT_EQ(FirstFailingRow(scratch), row) << "the cut does not fall in row " << row;
    return whole.substr(0, high);
}

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A truncated image at ImageTop 0 fails from row 100 on: each failing row
// prints the message, LastRow becomes 99, rows 0..98 are shown. At ImageTop
// 50, LastRow becomes 149.
TEST(MultivueBrokenFile, TruncatedImageShownUpToTheFailingRow) {
    for (int32_t top : {0, 50}) {
        Session s;
        const Picture image = NoisePicture(640, 200, 16);
        TestGif gif{.width = 640, .height = 200 + top, .bits = 4, .background = 5, .palette = PatternPalette(16)};
        gif.images.push_back(TestImage{.left = 0, .top = top, .width = 640, .height = 200, .pixels = image.pixels});
        const std::string path = s.Gif(gif);
        WriteBytes(path, CutBeforeRow(Bytes(path), 100, s.Path("probe.gif")));

        RunResult r = s.Run({"-q", path});
        EXPECT_EQ(r.status, 0);
        const std::string message = "\nPIXKIT error: Failed to Read from given file.\n";
        EXPECT_EQ(Count(r.err, "\nPIXKIT error: "), 100u + 1) << r.err;  // rows 100..199, then the record type
        EXPECT_EQ(Count(r.err, message), 100u + 1) << r.err;

        // The screen as it was read: background above the image.
        Picture screen{640, 200 + top, std::vector<unsigned char>(static_cast<std::size_t>(640) * (200 + top), 5)};
        std::copy(image.pixels.begin(), image.pixels.end(), screen.pixels.begin() + 640 * top);
        const int32_t last_row = top + 99;
        EXPECT_TRUE(SameScreen(s.ReadScreen(), PixelWayScreen(screen, InitialView(640, last_row, 1)))) << top;
    }
}

// The top row failing would make LastRow -1: the row before the image's
// first does not exist. LastRow stays 0 (row 0 the scratch row), nothing is
// shown, and the inspection has no pixel to show.
TEST(MultivueBrokenFile, FailureInTheTopRow) {
    Session s;
    const Picture image = NoisePicture(640, 50, 16);
    const std::string path = s.Gif(PictureGif(image, 4));
    WriteBytes(path, CutBeforeRow(Bytes(path), 0, s.Path("probe.gif")));

    RunResult r = s.Run({"-q", path}, "c 6 x s x esc");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Count(r.err, "\nPIXKIT error: "), 50u + 1) << r.err;
    Screen screen = s.ReadScreen();
    EXPECT_TRUE(SameScreen(screen, PixelWayScreen(image, InitialView(640, 0, 1))));  // all colour 0
}

// An interlaced image that breaks off is a library failure.
TEST(MultivueBrokenFile, TruncatedInterlacedImage) {
    Session s;
    TestGif gif = PictureGif(PatternPicture(640, 40, 16), 4);
    gif.images[0].interlaced = true;
    const std::string path = s.Gif(gif);
    const std::string whole = Bytes(path);
    WriteBytes(path, whole.substr(0, whole.size() / 2));
    RunResult r = s.Run({"-q", path});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nPIXKIT error: Failed to Read from given file.\n");
}

// Records after the first image: a stream that stops at a record's start is
// shown as far as it was read; one that stops inside an image descriptor or
// an extension ends with the library's message.
// An image of no rows and one of no columns still carry data sub-blocks:
// both are read past and the image after them is shown, interlaced or not.
TEST(MultivueBrokenFile, ImagesWithoutPixelsAreReadPast) {
    for (bool interlaced : {false, true}) {
        Session s;
        const Picture picture = PatternPicture(64, 32, 16);
        TestGif gif = PictureGif(picture, 4);
        std::vector<TestImage> empty = pixkit::test::ImagesWithoutPixels(gif.images.back());
        for (TestImage &image : empty) image.interlaced = interlaced;
        gif.images.insert(gif.images.begin(), empty.begin(), empty.end());
        const RunResult r = s.Run({"-q", s.Gif(gif, "empty-images.gif")});
        EXPECT_EQ(r.status, 0) << interlaced;
        EXPECT_EQ(r.err, "") << interlaced;
        EXPECT_TRUE(SameScreen(s.ReadScreen(), PixelWayScreen(picture, InitialView(64, 31, 1)))) << interlaced;
    }
}

// A file that breaks off inside the data of an image without pixels is
// shown as far as it was read, as one that breaks off between records: the
// earlier image whole, one library message, status 0.
TEST(MultivueBrokenFile, BreakInTheDataOfAnImageWithoutPixels) {
    Session s;
    const Picture first = PatternPicture(64, 32, 16);
    const std::string one = Bytes(s.Gif(PictureGif(first, 4), "one.gif"));
    const std::string head = one.substr(0, one.size() - 1);  // without the trailer

    // An image descriptor at (2, 3), little-endian fields, no local map.
    auto descriptor = [](int width, int height, bool interlaced) {
        const int fields[] = {2, 3, width, height};
        std::string bytes = "\x2C";
        for (int f : fields) bytes += {static_cast<char>(f & 0xFF), static_cast<char>(f >> 8)};
        return bytes + (interlaced ? '\x40' : '\x00');
    };
    struct Shape {
        const char *what;
        int width, height;
    } shapes[] = {{"no rows", 10, 0}, {"no columns", 0, 5}, {"no rows, no columns", 0, 0}};
    // The whole data would be "\x04\x02\x30\x02\x00": code size 4, a
    // sub-block of the clear and end codes, the end of the sub-blocks. (The
    // code size belongs to the descriptor's reading: a file that ends before
    // it ends as one broken inside the descriptor does.)
    const std::string data_cuts[] = {"\x04", "\x04\x02\x30", std::string("\x04\x02\x30\x02", 4)};

    for (const Shape &shape : shapes) {
        for (bool interlaced : {false, true}) {
            for (const std::string &cut : data_cuts) {
                const std::string what = std::string(shape.what) + (interlaced ? ", interlaced" : "") +
                                         ", data cut after " + std::to_string(cut.size()) + " bytes";
                WriteBytes(s.Path("broken.gif"), head + descriptor(shape.width, shape.height, interlaced) + cut);
                const RunResult r = s.Run({"-q", s.Path("broken.gif")});
                EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
                EXPECT_EQ(Count(r.err, "\nPIXKIT error: "), 1u) << what << "\n" << r.err;
                EXPECT_TRUE(SameScreen(s.ReadScreen(), PixelWayScreen(first, InitialView(64, 31, 1)))) << what;
            }
        }
    }
}

TEST(MultivueBrokenFile, BrokenRecordSequence) {
    Session s;
    const Picture first = PatternPicture(64, 32, 16);
    TestGif one = PictureGif(first, 4);
    const std::string one_path = s.Gif(one, "one.gif");
    // The first image's bytes end just before the trailer.
    const std::string head = Bytes(one_path).substr(0, Bytes(one_path).size() - 1);

    WriteBytes(s.Path("cut.gif"), head);
    RunResult r = s.Run({"-q", s.Path("cut.gif")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "\nPIXKIT error: Failed to Read from given file.\n");
    EXPECT_TRUE(SameScreen(s.ReadScreen(), PixelWayScreen(first, InitialView(64, 31, 1))));

    struct Case {
        const char *what;
        std::string tail;
    } cases[] = {
        {"image descriptor", std::string("\x2C\x00\x00\x00", 4)},    // ',' then half of ImageLeft, ImageTop
        {"extension", std::string("\x21\xFE\x05" "ab", 5)},           // a comment sub-block of 5 with 2 bytes
        {"extension's next block", std::string("\x21\xFE\x01" "a\x04" "b", 6)},
    };
    for (const Case &c : cases) {
        WriteBytes(s.Path("broken.gif"), head + c.tail);
        r = s.Run({"-q", s.Path("broken.gif")});
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(r.err, "\nPIXKIT error: Failed to Read from given file.\n") << c.what;
    }
}

} // namespace
} // namespace multivue::test
