// monovue's sessions: the tones, keys typed ahead and during a drawing, the
// information screen read back from the text screen, and the cross-hair
// inspection with its readout.
#include <gtest/gtest.h>

#include <pc/graphics.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "monovue_session.h"

namespace monovue_test {
namespace {

const TestGif kScreen320 = NoiseGif(320, 200);

// The tones of reading the file and of the first drawing.
const std::string kStart = Tones({{500, 10}, {2000, 200}});
const std::string kDrawn = Tones({{2000, 200}});
const std::string kWarning = Tones({{800, 100}, {300, 200}});
const std::string kLimit = Tones({{1000, 100}});

Settings Method(int method, int zoom = 1, bool invert = false) {
    Settings s;
    s.method = method;
    s.zoom = zoom;
    s.invert = invert;
    return s;
}

// ----------------------------------------------------------------- tones

TEST(Tones, EachEventSoundsItsTones) {
    struct Case {
        std::vector<std::string> args;
        std::string keys, tones;
    } cases[] = {
        {{}, "esc", kStart},
        {{}, "r", kStart + kDrawn},
        // Zoom out at 1 and zoom in at 256: the limit tone and no drawing.
        {{}, "d", kStart + kLimit},
        {{"-z", "256"}, "u", kStart + kLimit},
        // From 3 the factor doubles to 384 and stops there.
        {{"-z", "3"}, "u u u u u u u u", kStart + kDrawn + kDrawn + kDrawn + kDrawn + kDrawn + kDrawn + kDrawn + kLimit},
        // Keys without a command warn and draw nothing.
        {{}, "enter home end pgup pgdn bs x 5 +", kStart + kWarning + kWarning + kWarning + kWarning + kWarning +
                                                     kWarning + kWarning + kWarning + kWarning},
        // Characters GetKey does not take warn too; a function key and the
        // keypad's 5 are ignored without a sound.
        {{}, "ctrl-a f1 f10 0x4C00 tab", kStart + kWarning + kWarning},
        // -b silences everything.
        {{"-b"}, "d x ctrl-a r", ""},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-q");
        const Outcome o = RunMonovue(PlainGif(8, 8, {255, 255, 255}), Keys(args, c.keys));
        EXPECT_EQ(o.run.status, 0) << c.keys;
        EXPECT_EQ(o.tones, c.tones) << c.keys;
    }
}

TEST(Tones, NoBeepStillCarriesOutEveryCommand) {
    const Outcome o = RunMonovue(kScreen320, Keys({"-q", "-b", "-m", "1"}, "i u d x"));
    EXPECT_EQ(o.tones, "");
    const Logical l = Compose(kScreen320);
    EXPECT_TRUE(SamePicture(PictureOf(o.page0), Render(l, Method(1, 1, true), FirstView(l, 1))));
}

TEST(Tones, AMissingDitherBufferWarnsAndTheDitherShowsAsThreshold) {
    // Room for the rows (64000 bytes) and their table (200 references),
    // not for four more rows of 320 bytes.
    Session s = Keys({"-q", "-m", "2"}, "");
    s.env["PIXKIT_MEMORY"] = std::to_string(64000 + 200 * sizeof(void *) + 1000);
    const Outcome o = RunMonovue(kScreen320, s);
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    EXPECT_EQ(o.tones, Tones({{500, 10}, {300, 100}, {100, 300}, {2000, 200}}));
    const Logical l = Compose(kScreen320);
    EXPECT_TRUE(SamePicture(PictureOf(o.page0), Render(l, Method(1), FirstView(l, 1))));
}

// ------------------------------------------------------ keys and drawing

TEST(Drawing, KeysTypedAheadAreCarriedOutBeforeOneDrawing) {
    // Each key waits as soon as the one before it is taken: the drawings
    // due after -, i and m are skipped; after u the screen is drawn once.
    const Outcome o = RunMonovue(kScreen320, Keys({"-q"}, "!i !m !u esc"));
    EXPECT_EQ(o.tones, kStart);
    const Logical l = Compose(kScreen320);
    // Zoom 2: origin (32, 0), PanY 26 (as in the picture tests).
    EXPECT_TRUE(SamePicture(PictureOf(o.page0), Render(l, Method(1, 2, true), {0, 26, 32, 0})));
}

TEST(Drawing, TheSpaceBarStopsADrawingAndTheToneStillSounds) {
    // The space arrives at the 41st look for a waiting key: the first look
    // is the display loop's, then one per screen row, so rows 0..38 of the
    // image area are drawn and the rest stays dark.
    const Outcome o = RunMonovue(kScreen320, Keys({"-q"}, "space@40"));
    EXPECT_EQ(o.tones, kStart);
    const Logical l = Compose(kScreen320);
    Picture expected = Render(l, Method(0), {0, 0, 192, 73});
    std::fill(expected.begin() + (73 + 39) * kScreenWidth, expected.end(), 0);
    EXPECT_TRUE(SamePicture(PictureOf(o.page0), expected));

    // The next command draws it whole.
    const Outcome again = RunMonovue(kScreen320, Keys({"-q"}, "space@40 r"));
    EXPECT_EQ(again.tones, kStart + kDrawn);
    EXPECT_TRUE(SamePicture(PictureOf(again.page0), Render(l, Method(0), {0, 0, 192, 73})));
}

TEST(Drawing, AnotherKeyDuringADrawingIsLost) {
    const Outcome o = RunMonovue(kScreen320, Keys({"-q"}, "i@40"));
    EXPECT_EQ(o.tones, kStart);
    const Logical l = Compose(kScreen320);
    EXPECT_TRUE(SamePicture(PictureOf(o.page0), Render(l, Method(0), {0, 0, 192, 73})));
}

// ---------------------------------------------------- information screen

// The information screen as the text screen holds it while the picture is
// drawn again after it (the program is stopped at that drawing's tone, so
// that the screen is not cleared by the end of the program).
struct InfoLine {
    int row;
    int attribute;
    std::string text;
};

std::vector<InfoLine> InfoScreen(const std::string &file, const std::string &screen_map, const std::string &image_map,
                                 int percent, const std::string &mapping, const std::string &dither) {
    std::vector<InfoLine> lines = {{1, 0x70, "Monovue"},
                                   {3, 0x07, "GIF File - " + file},
                                   {5, 0x07, screen_map.substr(0, screen_map.find('|'))},
                                   {7, 0x07, screen_map.substr(screen_map.find('|') + 1)},
                                   {9, 0x07, image_map},
                                   {11, 0x07, "Color to BW threshold level - " + std::to_string(percent) + "%.\n"},
                                   {15, 0x07, "Color To BW mapping:"},
                                   {18, 0x07, dither},
                                   {23, 0x90, "Press anything to continue:"}};
    if (!mapping.empty()) lines.push_back({16, 0x07, mapping});
    return lines;
}

void ExpectInfoScreen(const Outcome &o, const std::vector<InfoLine> &lines) {
    ASSERT_EQ(o.run.status, kStoppedAtTone) << o.run.err << o.tones;
    std::vector<std::string> rows(25, std::string(80, ' '));
    std::vector<std::string> attributes(25, std::string(80, '\x07'));
    for (const InfoLine &line : lines) {
        std::string shown = line.text.substr(0, 80);
        const int length = static_cast<int>(shown.size());
        const int column = std::max(1, 40 - (length + 1) / 2);
        if (!shown.empty() && shown.back() == '\n') shown.pop_back(); // moves the cursor only
        rows[line.row - 1].replace(column - 1, shown.size(), shown);
        attributes[line.row - 1].replace(column - 1, shown.size(), shown.size(), static_cast<char>(line.attribute));
    }
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(o.text[r], rows[r]) << "row " << r + 1;
        EXPECT_EQ(o.attributes[r], attributes[r]) << "row " << r + 1;
    }
}

// The file name the information screen shows on row 3.
std::string FileShown(const Outcome &o) {
    const std::string &row = o.text[2];
    const std::size_t at = row.find("GIF File - ");
    if (at == std::string::npos) return "";
    std::string file = row.substr(at + 11);
    file.erase(file.find_last_not_of(' ') + 1);
    return file;
}

Session InfoSession(std::vector<std::string> args, const std::string &keys, long tone_bytes) {
    args.insert(args.begin(), "-q");
    Session s = Keys(std::move(args), keys);
    s.stop_after_tone_bytes = tone_bytes;
    return s;
}

TEST(InfoScreen, ShowsTheFileTheScreenTheMapsAndTheSettings) {
    Session s = InfoSession({}, "s x", static_cast<long>(kStart.size()));
    const Outcome o = RunMonovue(kScreen320, s);
    // The file's name as given: the scratch folder's path of picture.gif.
    const std::string file = FileShown(o);
    EXPECT_EQ(file.substr(file.size() - 12), "/picture.gif");
    ExpectInfoScreen(o, InfoScreen(file, "Gif Screen Size = [320, 200]. Contains 1 image(s).|"
                                         "Has Screen Color map of 8 bits. BackGround = [0, 0, 0]",
                                   "No Image color map.", 19, "Color != BackGround",
                                   "Dither Buffer allocated succesfully (Size = 2), Zoom = 1."));
    EXPECT_EQ(o.tones, kStart);
}

// More images than a signed 16-bit count holds: the progress text and the
// information screen count on.
TEST(InfoScreen, CountsPast32767Images) {
    TestGif gif = NoiseGif(8, 8);
    gif.images.assign(32769, NoiseImage(1, 2, 1, 1, 8, 3));
    const Outcome run = RunMonovue(gif, Keys({}, "esc"));
    ASSERT_EQ(run.run.status, 0) << run.run.err.substr(0, 200);
    EXPECT_NE(run.run.err.find("Image 32768 at (1, 2) [1x1]:"), std::string::npos);
    EXPECT_NE(run.run.err.find("Image 32769 at (1, 2) [1x1]:"), std::string::npos);
    EXPECT_EQ(run.run.err.find("Image -"), std::string::npos);
    const Outcome info = RunMonovue(gif, InfoSession({}, "s x", static_cast<long>(kStart.size())));
    ASSERT_EQ(info.run.status, kStoppedAtTone);
    bool counted = false;
    for (const std::string &row : info.text) counted = counted || row.find("Contains 32769 image(s).") != std::string::npos;
    EXPECT_TRUE(counted);
}

TEST(InfoScreen, NamesStandardInputAndTheLastImagesLocalMap) {
    TestGif gif = kScreen320;
    TestImage local = NoiseImage(10, 10, 30, 21, 2, 5);
    local.bits = 2;
    local.palette = MixedPalette(2, 6);
    local.interlaced = true;
    gif.images.push_back(local);
    gif.images.push_back(NoiseImage(0, 0, 5, 5, 2, 7)); // no map of its own
    gif.background = 1;
    Session s = InfoSession({"-m", "2", "-d", "3", "-z", "2", "-t", "50"}, "s up", static_cast<long>(kStart.size()));
    s.from_stdin = true;
    const Outcome o = RunMonovue(gif, s);
    const GifColorEntry bg = gif.palette[1];
    ExpectInfoScreen(o, InfoScreen("Stdin",
                                   "Gif Screen Size = [320, 200]. Contains 3 image(s).|"
                                   "Has Screen Color map of 8 bits. BackGround = [" +
                                       std::to_string(bg.Red) + ", " + std::to_string(bg.Green) + ", " +
                                       std::to_string(bg.Blue) + "]",
                                   // The fields of the last image descriptor, which brought
                                   // no map: its size field says 8 bits.
                                   "Has Image map of 8 bits (last image). Image is non interlaced.", 50,
                                   ".3 * R + .59 * G + .11 * B dithered (Size = 3).",
                                   "Dither Buffer allocated succesfully (Size = 3), Zoom = 2."));
}

TEST(InfoScreen, InterlacedLastImageAndThresholdMapping) {
    TestGif gif = NoiseGif(30, 20, 3, 1);
    gif.images[0].bits = 1;
    gif.images[0].palette = {{0, 0, 0}, {255, 255, 255}};
    gif.images[0].interlaced = true;
    gif.background = 5; // past the global map's 2 entries: read as black
    const Outcome o = RunMonovue(gif, InfoSession({"-m", "1", "-d", "4"}, "s x", static_cast<long>(kStart.size())));
    ExpectInfoScreen(o, InfoScreen(FileShown(o),
                                   "Gif Screen Size = [30, 20]. Contains 1 image(s).|"
                                   "Has Screen Color map of 1 bits. BackGround = [0, 0, 0]",
                                   "Has Image map of 1 bits (last image). Image is interlaced.", 19,
                                   ".3 * R + .59 * G + .11 * B > threshold",
                                   "Dither Buffer allocated succesfully (Size = 4), Zoom = 1."));
}

TEST(InfoScreen, ANegativeMethodHasNoMappingLine) {
    Session s = InfoSession({"-m", "-1"}, "s x", static_cast<long>(kStart.size()));
    s.file_name = "p.gif";
    const Outcome o = RunMonovue(PlainGif(8, 4, {9, 8, 7}), s);
    EXPECT_EQ(FileShown(o).substr(FileShown(o).size() - 6), "/p.gif");
    ExpectInfoScreen(o, InfoScreen(FileShown(o),
                                   "Gif Screen Size = [8, 4]. Contains 1 image(s).|"
                                   "Has Screen Color map of 1 bits. BackGround = [0, 0, 0]",
                                   "No Image color map.", 19, "",
                                   "Dither Buffer allocated succesfully (Size = 2), Zoom = 1."));
}

TEST(InfoScreen, ReportsAMissingDitherBufferAndAMissingScreenMap) {
    const std::string before = Tones({{500, 10}, {300, 100}, {100, 300}, {2000, 200}});
    Session s = InfoSession({}, "s x", static_cast<long>(before.size()));
    s.bytes = WithoutGlobalMap(kScreen320);
    s.env["PIXKIT_MEMORY"] = std::to_string(64000 + 200 * sizeof(void *) + 1000);
    const Outcome o = RunMonovue(kScreen320, s);
    EXPECT_EQ(o.tones, before);
    ExpectInfoScreen(o, InfoScreen(FileShown(o),
                                   "Gif Screen Size = [320, 200]. Contains 1 image(s).|No Screen color map.",
                                   "No Image color map.", 19, "Color != BackGround",
                                   "Dither Buffer not allocated (failed) (Size = 2), Zoom = 1."));
}

TEST(InfoScreen, ALongFileNameIsCutAtTheScreensWidth) {
    Session s = InfoSession({}, "s x", static_cast<long>(kStart.size()));
    s.file_name = std::string(120, 'n') + ".gif";
    const Outcome o = RunMonovue(PlainGif(8, 4, {9, 8, 7}), s);
    ASSERT_EQ(o.run.status, kStoppedAtTone);
    EXPECT_EQ(o.text[2].substr(0, 11), "GIF File - ");
    EXPECT_EQ(o.text[2].substr(69), std::string(11, 'n'));
    EXPECT_EQ(o.text[3], std::string(80, ' ')); // nothing ran over into row 4
}

TEST(InfoScreen, TheThresholdIsHeldWithinSixteenBits) {
    // Typed ahead, so that no drawing sounds before the information screen.
    std::string up = "!del !del !del !del !del !del !del !del !del !s x";
    const Outcome high = RunMonovue(PlainGif(8, 4, {9, 8, 7}), InfoSession({"-t", "100"}, up, 7));
    ASSERT_EQ(high.run.status, kStoppedAtTone) << high.run.err;
    EXPECT_NE(high.text[10].find("Color to BW threshold level - 128%."), std::string::npos) << high.text[10];

    std::string down;
    for (int i = 0; i < 40; ++i) down += "!ins ";
    const Outcome low = RunMonovue(PlainGif(8, 4, {9, 8, 7}), InfoSession({}, down + "!s x", 7));
    ASSERT_EQ(low.run.status, kStoppedAtTone) << low.run.err;
    EXPECT_NE(low.text[10].find("Color to BW threshold level - -128%."), std::string::npos) << low.text[10];
}

TEST(InfoScreen, LeavingWithAnArrowKeyTriggersNoCommand) {
    const TestGif wide = NoiseGif(1000, 300, 8);
    const Outcome o = RunMonovue(wide, Keys({"-q"}, "s right"));
    EXPECT_EQ(o.run.status, 0);
    EXPECT_EQ(o.tones, kStart + kDrawn);
    const Logical l = Compose(wide);
    EXPECT_TRUE(SamePicture(PictureOf(o.page0), Render(l, Method(0), {0, 0, 0, 23})));
}

// ------------------------------------------------------------ inspection

// What the inspection shows over `picture` with the cursor at (x, y): a
// dark box under the text, the cross-hair, the text, drawn here with the
// machine's own graphics kernel for the font.
Picture InspectionScreen(const Picture &picture, int x, int y, const std::string &text) {
    Display();
    registerbgidriver(Herc_driver);
    int driver = HERCMONO, mode = HERCMONOHI;
    initgraph(&driver, &mode, "");
    unsigned char *page = Display().hercules;
    for (int sy = 0; sy < kScreenHeight; ++sy)
        for (int sx = 0; sx < kScreenWidth; ++sx)
            if (picture[static_cast<std::size_t>(sy * kScreenWidth + sx)])
                page[(sy % 4) * 8192 + (sy / 4) * 90 + sx / 8] |= static_cast<unsigned char>(0x80 >> (sx % 8));
    const int ty = y > 173 ? 86 : 260;
    setviewport(120, ty, 120 + textwidth(text.c_str()), ty + textheight(text.c_str()), 1);
    clearviewport();
    setviewport(0, 0, 719, 347, 1);
    setcolor(1);
    line(0, y, 719, y);
    line(x, 0, x, 347);
    outtextxy(120, ty, text.c_str());
    const Picture shown = PictureOf(std::vector<unsigned char>(page, page + 32768));
    closegraph();
    return shown;
}

std::string Readout(const Logical &l, int32_t px, int32_t py, int32_t shown_x, int32_t shown_y) {
    const int v = l.pixels[static_cast<std::size_t>(py * l.width + px)];
    const GifColorEntry c = v < static_cast<int>(l.map.size()) ? l.map[static_cast<std::size_t>(v)] : GifColorEntry{0, 0, 0};
    char text[96];
    std::snprintf(text, sizeof text, "Color = %d [%d, %d, %d], X = %d, Y = %d.", v, c.Red, c.Green, c.Blue, shown_x,
                  shown_y);
    return text;
}

struct InspectCase {
    const char *name;
    TestGif gif;
    std::vector<std::string> args;
    std::string keys;       // before the key that stops the program
    Settings settings;
    View view;
    int x, y;               // where the cursor must be
};

void PrintTo(const InspectCase &c, std::ostream *os) { *os << c.name; }

std::string Repeat(const std::string &key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key + " ";
    return keys;
}

// 320 x 200 at (192, 73): the image area is columns 192..511, rows 73..272;
// the cursor starts at ((192 + 512) / 2, (73 + 273) / 2) = (352, 173).
const InspectCase kInspections[] = {
    {"StartsInTheMiddle", kScreen320, {}, "c", Method(0), {0, 0, 192, 73}, 352, 173},
    {"RightMovesOne", kScreen320, {}, "c right", Method(0), {0, 0, 192, 73}, 353, 173},
    {"DownToRow174PutsTheTextAbove", kScreen320, {}, "c down", Method(0), {0, 0, 192, 73}, 352, 174},
    {"LeftUp", kScreen320, {}, "c left up", Method(0), {0, 0, 192, 73}, 351, 172},
    {"DiagonalKeysMoveOne", kScreen320, {}, "c home home end pgup pgup pgup pgdn", Method(0), {0, 0, 192, 73}, 353, 170},
    {"Digit6MovesTen", kScreen320, {}, "c 6", Method(0), {0, 0, 192, 73}, 362, 173},
    {"KeypadDigitsMoveTen", kScreen320, {}, "c 8 8 4 2 7 9 9 1 3 3", Method(0), {0, 0, 192, 73}, 362, 163},
    {"HeldAtTheLastColumnAndRow", kScreen320, {}, "c " + Repeat("6", 17) + Repeat("3", 11) + "right down",
     Method(0), {0, 0, 192, 73}, 511, 272},
    {"HeldAtTheFirstColumnAndRow", kScreen320, {}, "c " + Repeat("7", 20) + "left up", Method(0), {0, 0, 192, 73},
     192, 73},
    // Zoom 3 on 50 x 40: origin ((719 - 150) / 2 = 284 -> 280, 113); the
    // area ends at 430 and 233, the cursor starts at (355, 173).
    {"ZoomedReadsImagePixels", NoiseGif(50, 40, 9), {"-z", "3", "-m", "1"}, "c right", Method(1, 3), {0, 0, 280, 113},
     356, 173},
    // Indices past the map in use read [0, 0, 0].
    {"BeyondTheMapReadsBlack", [] {
         TestGif gif = NoiseGif(60, 40, 21);
         TestImage small = NoiseImage(5, 5, 10, 10, 1, 22);
         small.bits = 1;
         small.palette = {{0, 0, 0}, {255, 255, 255}};
         gif.images.push_back(small);
         return gif;
     }(), {}, "c", Method(0), {0, 0, 328, 153}, 358, 173},
    // The local map of 256 entries that a first image brought stays whole
    // after a last image without one (whose size field says 1 bit).
    {"AnEarlierLocalMapReadsWhole", LocalMapThenNoneGif(), {}, "c 6 6", Method(0), {0, 0, 328, 153}, 378, 173},
};

class Inspection : public ::testing::TestWithParam<InspectCase> {};

TEST_P(Inspection, ShowsTheCrossHairAndTheReadoutOfThePixelUnderIt) {
    const InspectCase &c = GetParam();
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "-q");
    // ctrl-a is refused by the key reader with a warning tone: the program
    // is stopped there, while the cross-hair shows.
    Session s = Keys(args, c.keys + " ctrl-a");
    s.stop_after_tone_bytes = static_cast<long>(kStart.size());
    const Outcome o = RunMonovue(c.gif, s);
    ASSERT_EQ(o.run.status, kStoppedAtTone) << o.run.err << o.tones;

    const Logical l = Compose(c.gif);
    const Picture picture = Render(l, c.settings, c.view);
    const int32_t shown_x = (c.x - c.view.origin_x) / c.settings.zoom, shown_y = (c.y - c.view.origin_y) / c.settings.zoom;
    const std::string text = Readout(l, c.view.pan_x + shown_x, c.view.pan_y + shown_y, shown_x, shown_y);
    const Picture actual = PictureOf(o.page0);
    // The cross-hair spans the screen.
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(actual[static_cast<std::size_t>(c.y * kScreenWidth + x)], 1) << x;
    for (int y = 0; y < kScreenHeight; ++y) ASSERT_EQ(actual[static_cast<std::size_t>(y * kScreenWidth + c.x)], 1) << y;
    EXPECT_TRUE(SamePicture(actual, InspectionScreen(picture, c.x, c.y, text))) << text;
    // The save area holds the picture.
    EXPECT_TRUE(SamePicture(PictureOf(o.page1), picture));
}

INSTANTIATE_TEST_SUITE_P(Monovue, Inspection, ::testing::ValuesIn(kInspections),
                         [](const ::testing::TestParamInfo<InspectCase> &info) { return std::string(info.param.name); });

TEST(InspectionReadout, CountsFromTheFirstColumnShown) {
    // 820 x 100: one pan right is held at PanX 100; the image area is the
    // whole width, rows 123..222, the cursor starts at (359, 173). 30 steps
    // of ten and 9 of one to the left reach screen column 50, image column
    // 150, which reads X = 50.
    const TestGif gif = NoiseGif(820, 100, 17);
    Session s = Keys({"-q"}, "right c " + Repeat("4", 30) + Repeat("left", 9) + "ctrl-a");
    s.stop_after_tone_bytes = static_cast<long>(kStart.size() + kDrawn.size());
    const Outcome o = RunMonovue(gif, s);
    ASSERT_EQ(o.run.status, kStoppedAtTone) << o.tones;
    const Logical l = Compose(gif);
    const std::string text = Readout(l, 150, 50, 50, 50);
    EXPECT_NE(text.find("X = 50, Y = 50."), std::string::npos);
    EXPECT_TRUE(SamePicture(PictureOf(o.page0),
                            InspectionScreen(Render(l, Method(0), {100, 0, 0, 123}), 50, 173, text)));
}

TEST(InspectionReadout, EveryKeyRestoresThePictureAndNothingIsDrawnAfter) {
    const Logical l = Compose(kScreen320);
    const Picture picture = Render(l, Method(0), {0, 0, 192, 73});
    for (const char *keys : {"c esc", "c 5", "c right 6 enter", "c down down x", "c left left c esc"}) {
        const Outcome o = RunMonovue(kScreen320, Keys({"-q"}, keys));
        EXPECT_EQ(o.run.status, 0) << keys;
        EXPECT_TRUE(SamePicture(PictureOf(o.page0), picture)) << keys;
        EXPECT_EQ(o.tones, kStart) << keys;
    }
}

} // namespace
} // namespace monovue_test
