// pixkit-testpictures as its users run it: the list, every picture written
// twice to the same bytes, each one readable by pixkit's decoder and by
// Pillow, and the interlaced picture holding the photo's rows in pass order.
#include <pixkit/gif.h>

#include <gtest/gtest.h>

#include "gif_reader.h"
#include "run_program.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pixkit::test::ReadFile;
using pixkit::test::RunProgram;
using pixkit::test::RunResult;
using pixkit::test::ScratchDir;
using pixkit::test::Bytes;
using pixkit::test::GifContents;
using pixkit::test::ReadGifFile;
using pixkit::test::RowOrder;

// Every record of a picture read by pixkit's decoder, rows in stream order,
// each asked for with length 0 (the image's width).
GifContents Decode(const std::string &path) {
    GifContents d = ReadGifFile(path, {.placed = false, .row_length = 0});
    // EXPECT, not ASSERT: the fatal form needs a function returning void. After a failed decode
    // the caller still gets whatever was read.
    EXPECT_EQ(d.failure, "") << path;
    return d;
}

// Runs the generator program and keeps what it writes in dir_. GoogleTest builds a new fixture
// object for each test, so no test can rely on pictures another one generated; each calls
// GenerateAll for itself.
class TestPictures : public ::testing::Test {
protected:
    RunResult Generate(std::vector<std::string> args) {
        return RunProgram({.program = PIXKIT_TESTPICTURES_PROGRAM, .args = std::move(args),
                           .display = dir_.Path("display")});
    }
    // Writes every picture into the scratch directory.
    void GenerateAll() {
        // A failed ASSERT returns from this helper only, and the calling test goes on to its own
        // checks.
        const RunResult r = Generate({"--all", dir_.Path()});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.err, "");
    }
    std::string Path(const std::string &name) const { return dir_.Path(name + ".gif"); }
    ScratchDir dir_;
};

TEST_F(TestPictures, EveryPictureIsTheSameEachTime) {
    const RunResult list = Generate({"--list"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::istringstream lines(list.out);
    std::vector<std::string> names;
    // The name ends at the first space; a line without one is taken whole, since find then gives
    // npos.
    for (std::string line; std::getline(lines, line);) names.push_back(line.substr(0, line.find(' ')));
    // Without a lower bound, an empty list would pass the loop below with nothing checked.
    ASSERT_GE(names.size(), 11u);

    GenerateAll();
    for (const std::string &name : names) {
        // The first copy came from --all, this one from asking for the picture by name, so both
        // ways of running the program must agree byte for byte.
        const RunResult one = Generate({name, Path(name + ".again")});
        ASSERT_EQ(one.status, 0) << name << ": " << one.err;
        const std::string first = ReadFile(Path(name));
        // Two empty files would also compare equal.
        EXPECT_GT(first.size(), 100u) << name;
        EXPECT_EQ(ReadFile(Path(name + ".again")), first) << name;
        EXPECT_FALSE(Decode(Path(name)).images.empty()) << name;
    }
}

TEST_F(TestPictures, CommandLineMistakes) {
    // The output path is a usable one, so the name alone causes the failure. Mistakes in the
    // arguments end with status 1, a picture that cannot be written with 2.
    const RunResult unknown = Generate({"no-such-picture", Path("x")});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no picture named no-such-picture"), std::string::npos) << unknown.err;
    const RunResult bare = Generate({});
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("usage"), std::string::npos);
    const RunResult unwritable = Generate({"photo-320x200", "/nonexistent-dir/x.gif"});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("PIXKIT error: Failed to open given file."), std::string::npos) << unwritable.err;
}

TEST_F(TestPictures, ShapesOfThePictures) {
    GenerateAll();
    const struct {
        const char *name;
        int32_t width, height;
        std::size_t images;
    } expected[] = {{"photo-320x200", 320, 200, 1},       {"photo-2560x1600", 2560, 1600, 1},
                    {"sixteen-640x480", 640, 480, 1},     {"dither-720x348", 720, 348, 1},
                    {"multi-image-400x300", 400, 300, 6}, {"extensions-320x200", 320, 200, 1}};
    for (const auto &e : expected) {
        const GifContents d = Decode(Path(e.name));
        EXPECT_EQ(d.width, e.width) << e.name;
        EXPECT_EQ(d.height, e.height) << e.name;
        EXPECT_EQ(d.images.size(), e.images) << e.name;
    }
    // Codes in stream order, repeats kept: the comment extension (0xFE) comes both first and last.
    EXPECT_EQ(Decode(Path("extensions-320x200")).extensions, (std::vector<int16_t>{0xFE, 0xFF, 0xF9, 0x01, 0xFE}));
    EXPECT_EQ(ReadFile(Path("extensions-320x200")).substr(0, 6), "GIF89a");
    EXPECT_EQ(ReadFile(Path("photo-320x200")).substr(0, 6), "GIF87a") << "the others stay GIF87a";

    const GifContents two = Decode(Path("dither-720x348")), sixteen = Decode(Path("sixteen-640x480"));
    // Pixels are colour map indices, so a maximum of 1 means index 1 occurs and nothing above it.
    EXPECT_EQ(*std::max_element(two.images.at(0).pixels.begin(), two.images.at(0).pixels.end()), 1) << "two colours";
    EXPECT_EQ(*std::max_element(sixteen.images.at(0).pixels.begin(), sixteen.images.at(0).pixels.end()), 15);

    // The interlaced picture is the 640 x 480 photo, rows in pass order.
    const GifContents photo = Decode(Path("photo-640x480"));
    const GifContents interlaced = Decode(Path("interlaced-640x480"));
    ASSERT_FALSE(interlaced.images.empty());
    EXPECT_TRUE(interlaced.images.back().interlaced);
    // std::equal below is given no end for the stored rows, so a shorter picture would be read
    // past its end.
    ASSERT_EQ(interlaced.images.at(0).pixels.size(), photo.images.at(0).pixels.size());
    const Bytes &shown = photo.images[0].pixels, &stored = interlaced.images[0].pixels;
    long stream_row = 0;
    // RowOrder yields 0, 8, ... 472 (60 rows), then 4, 12, ...; so stream row 60 must equal
    // display row 4, that is stored from 38400 against shown from 2560. This needs Decode to leave
    // rows in stream order.
    for (int y : RowOrder(480, true)) {
        ASSERT_TRUE(std::equal(shown.begin() + y * 640, shown.begin() + (y + 1) * 640, stored.begin() + stream_row * 640))
            << "display row " << y;
        ++stream_row;
    }
}

TEST_F(TestPictures, PillowReadsThem) {
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    GenerateAll();
    // Image.open reads little more than the header; seek and load make Pillow decode each frame.
    // An uncaught exception ends Python with a nonzero status, checked below.
    const RunResult r = RunProgram(
        {.program = "/usr/bin/python3",
         .args = {"-c",
                  "import sys, pathlib\n"
                  "from PIL import Image\n"
                  "for p in sorted(pathlib.Path(sys.argv[1]).glob('*.gif')):\n"
                  "    with Image.open(p) as im:\n"
                  "        frames = getattr(im, 'n_frames', 1)\n"
                  "        for i in range(frames):\n"
                  "            im.seek(i); im.load()\n"
                  "        print(p.stem, im.size[0], im.size[1], frames)\n",
                  dir_.Path()},
         .display = dir_.Path("display")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> seen;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) seen[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    // Counted before the lookups, because operator[] on the map adds an entry for a missing name.
    // The count is exact, so it changes with the set of pictures.
    EXPECT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen["photo-1024x768"], "1024 768 1");
    EXPECT_EQ(seen["dither-720x348"], "720 348 1");
    EXPECT_EQ(seen["multi-image-400x300"], "400 300 6");
    EXPECT_EQ(seen["extensions-320x200"], "320 200 1");
}

} // namespace
