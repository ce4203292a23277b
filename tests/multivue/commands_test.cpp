// multivue's command keys, tones, information screen and inspection.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "multivue_session.h"
#include "reference_drawing.h"

namespace multivue::test {
namespace {

// `key` `times` times, as words of a key script.
std::string Repeat(const std::string &key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key + " ";
    return keys;
}

// `lines` `times` times, as the tone log has them.
std::string Times(const std::string &lines, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += lines;
    return all;
}

TEST(MultivueCommands, Tones) {
    const std::string ready = "500 10\n", drawn = "2000 200\n", limit = "1000 100\n", warning = "800 100\n300 200\n";
    struct Case {
        std::vector<std::string> options;
        std::string keys;
        std::string tones;
    } cases[] = {
        {{}, "d esc", ready + drawn + limit},                         // zoom out at 1: no drawing follows
        {{}, Repeat("u", 9) + "esc", ready + Times(drawn, 9) + limit}, // 2, 4, ... 256, then the limit
        {{"-z", "3"}, Repeat("u", 8) + "esc", ready + Times(drawn, 8) + limit}, // 6 ... 384
        {{}, "home end pgup pgdn del ins enter bs h i m + esc", ready + drawn + Times(warning, 12)},
        {{}, "f1 f10 esc", ready + drawn},                             // ignored without a sound
        {{}, "ctrl-a 0x00FF esc", ready + drawn + Times(warning, 2)},  // refused by the key reader
        {{}, "r R c x s x esc", ready + Times(drawn, 5)},
        {{"-b"}, "d u home ctrl-a esc", ""},
    };
    for (const Case &c : cases) {
        Session s;
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-q", s.Gif(PictureGif(PatternPicture(4, 3, 2), 1))});
        RunResult r = s.Run(args, c.keys);
        EXPECT_EQ(r.status, 0) << c.keys << r.err;
        EXPECT_EQ(s.Tones(), c.tones) << c.keys;
    }
}

// Lower-case commands act as upper-case ones; -b silences but changes
// nothing else.
TEST(MultivueCommands, LetterCaseAndSilence) {
    const Picture picture = PatternPicture(1000, 600, 16);
    const ViewModel view = AfterKeys(InitialView(1000, 599, 1), {"u", "right", "u", "d"});
    for (const auto &[keys, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"U right U D esc", {}}, {"u right u d esc", {}}, {"u right u d home esc", {"-b"}}}) {
        Session s;
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-q", s.Gif(PictureGif(picture, 4))});
        ASSERT_EQ(s.Run(args, keys).status, 0);
        EXPECT_TRUE(SameScreen(s.ReadScreen(), PixelWayScreen(picture, view))) << keys;
    }
}

// A map whose brightest entry is 0 (never chosen), with the brightest of
// the others twice (the first wins) and the darkest twice (the last wins).
std::vector<GifColorEntry> TextTestMap() {
    std::vector<GifColorEntry> map = PatternPalette(16);
    map[0] = {255, 255, 255};
    map[3] = {250, 240, 230};
    map[9] = {230, 240, 250};  // the same sum as entry 3
    map[4] = {1, 2, 3};
    map[12] = {3, 2, 1};       // the same sum as entry 4
    return map;
}

// The information lines over the picture, in the text colours; the key that
// leaves it is consumed whole.
TEST(MultivueCommands, InformationScreen) {
    const std::vector<GifColorEntry> map = TextTestMap();
    const TextColors colors = ExpectedTextColors(map);
    ASSERT_EQ(colors.fore, 3);
    ASSERT_EQ(colors.back, 12);
    const Picture picture = PatternPicture(400, 300, 16);
    struct Case {
        bool rows, from_stdin, second_image;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, false}};
    for (const Case &c : cases) {
        Session s;
        TestGif gif = PictureGif(picture, 4, map);
        gif.background = 9;
        if (c.second_image)
            gif.images.push_back(TestImage{.left = 10, .top = 20, .width = 30, .height = 40, .interlaced = true,
                                           .bits = 3, .palette = PatternPalette(8),
                                           .pixels = std::vector<unsigned char>(1200, 6)});
        const std::string path = s.Gif(gif);
        std::vector<std::string> args = {"-q"};
        if (c.rows) args.insert(args.end(), {"-u", "svga256.2"});
        if (!c.from_stdin) args.push_back(path);
        RunResult r = s.Run(args, "s x !esc", {}, c.from_stdin ? path : "");
        ASSERT_EQ(r.status, 0) << r.err;

        Picture shown = picture;
        const auto &local = gif.images.size() > 1 ? gif.images[1] : gif.images[0];
        if (c.second_image)
            for (int32_t y = 0; y < local.height; ++y)
                for (int32_t x = 0; x < local.width; ++x) shown.pixels[(y + 20) * 400 + x + 10] = 6;
        const ViewModel view = InitialView(400, 299, 1);
        Screen expected = c.rows ? RowWayScreen(shown, view) : PixelWayScreen(shown, view);
        const int fore = c.second_image ? ExpectedTextColors(PatternPalette(8)).fore : colors.fore;
        const int back = c.second_image ? ExpectedTextColors(PatternPalette(8)).back : colors.back;
        const std::vector<std::pair<int, std::string>> lines = {
            {1, "Multivue"},
            {10, "GIF File - " + (c.from_stdin ? std::string("Stdin") : path) + "."},
            {20, std::string("Gif Screen Size = [400, 300]. Contains ") + (c.second_image ? "2" : "1") + " image(s)."},
            {30, "Has Screen Color map of 4 bits. BackGround = [230, 240, 250]."},
            {40, c.second_image ? "Has Image map of 3 bits (last image). Image is interlaced." : "No Image color map."},
            {60, "Press anything to continue:"},
        };
        for (const auto &[y, text] : lines) PaintTextLine(expected, text, y, fore, back);
        EXPECT_TRUE(SameScreen(s.ReadScreen(), expected)) << c.rows << c.from_stdin;
    }
}

// Leaving the information screen with an arrow key triggers no pan.
TEST(MultivueCommands, InformationScreenLeftWithAnArrow) {
    Session s;
    const Picture picture = PatternPicture(1000, 600, 16);
    ASSERT_EQ(s.Run({"-q", s.Gif(PictureGif(picture, 4))}, "right s left esc").status, 0);
    EXPECT_TRUE(SameScreen(s.ReadScreen(), PixelWayScreen(picture, AfterKeys(InitialView(1000, 599, 1), {"right"}))));
    EXPECT_EQ(s.Tones(), "500 10\n" + Times("2000 200\n", 3));
}

// The inspection cursor as the program moves it: from the middle of the
// picture area, arrows by 1, digits as the keypad by 10, held inside the
// screen pixels that show the picture.
struct Cursor {
    int32_t x = 0, y = 0;
};
Cursor InspectedAt(const ViewModel &v, const std::vector<std::string> &keys) {
    const int64_t xe = v.origin_x + int64_t{v.zoom} * (v.width - v.pan_x);
    const int64_t ye = v.origin_y + int64_t{v.zoom} * (v.shown - v.pan_y);
    const int32_t right = static_cast<int32_t>(std::min<int64_t>(xe - 1, v.xmax));
    const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(ye - 1, v.ymax));
    Cursor c{static_cast<int32_t>((v.origin_x + std::min<int64_t>(xe, v.xmax)) / 2),
             static_cast<int32_t>((v.origin_y + std::min<int64_t>(ye, v.ymax)) / 2)};
    const std::map<std::string, std::pair<int, int>> moves = {
        {"left", {-1, 0}}, {"right", {1, 0}}, {"up", {0, -1}},  {"down", {0, 1}},  {"home", {-1, -1}},
        {"end", {-1, 1}},  {"pgup", {1, -1}}, {"pgdn", {1, 1}}, {"4", {-10, 0}},   {"6", {10, 0}},
        {"8", {0, -10}},   {"2", {0, 10}},    {"7", {-10, -10}}, {"1", {-10, 10}}, {"9", {10, -10}},
        {"3", {10, 10}}};
    for (const std::string &k : keys) {
        const auto &[dx, dy] = moves.at(k);
        c.x = std::clamp(c.x + dx, v.origin_x, right);
        c.y = std::clamp(c.y + dy, v.origin_y, bottom);
    }
    return c;
}

std::string Readout(const Picture &picture, const std::vector<GifColorEntry> &map, const ViewModel &v, Cursor c) {
    const int32_t dx = (c.x - v.origin_x) / v.zoom, dy = (c.y - v.origin_y) / v.zoom;
    const int value = picture.At(v.pan_x + dx, v.pan_y + dy);
    const GifColorEntry color = value < static_cast<int>(map.size()) ? map[value] : GifColorEntry{0, 0, 0};
    char text[80];
    std::snprintf(text, sizeof text, "Color = %3d [%3d, %3d, %3d], X = %3d, Y = %3d", value, color.Red, color.Green,
                  color.Blue, dx, dy);
    return text;
}

std::string Words(const std::vector<std::string> &keys) {
    std::string words;
    for (const std::string &k : keys) words += k + " ";
    return words;
}

// The readout of the last position stays in its box over the picture; the
// exclusive-or cross-hair is gone after every key.
TEST(MultivueCommands, Inspection) {
    struct Case {
        bool rows;
        int32_t width, height, zoom;
        std::vector<std::string> view_keys, moves;
        const char *end;
    } cases[] = {
        {false, 320, 200, 1, {}, {}, "x"},
        {true, 320, 200, 1, {}, {"right", "6", "down", "2", "home", "end", "pgup", "pgdn", "7", "9"}, "5"},
        {false, 300, 150, 2, {}, {"left", "1", "3", "8", "up"}, "enter"},
        // Held at the last column and row of a picture that fits.
        {true, 320, 200, 1, {}, {"3", "3", "3", "3", "3", "3", "3", "3", "3", "3", "3", "3", "3", "3", "3", "3",
                                 "3", "right", "pgdn"}, "x"},
        {false, 320, 200, 1, {}, {"7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7",
                                  "7", "home"}, "x"},
        // Panned to PanX 100 (a 740-pixel picture): screen column 50 reads X = 50.
        {true, 740, 300, 1, {"right"}, {"4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4",
                                        "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "left", "left",
                                        "left", "left", "left", "left", "left", "left", "left"}, "x"},
    };
    const std::vector<GifColorEntry> map = PatternPalette(256);
    for (const Case &c : cases) {
        Session s;
        const Picture picture = PatternPicture(c.width, c.height, 256);
        std::vector<std::string> args = {"-q", "-z", std::to_string(c.zoom)};
        if (c.rows) args.insert(args.end(), {"-u", "svga256.2"});
        else args.insert(args.end(), {"-u", "svga16.0"});
        const int colors = c.rows ? 256 : 16;
        const Picture shown = c.rows ? picture : PatternPicture(c.width, c.height, 16);
        args.push_back(s.Gif(PictureGif(shown, c.rows ? 8 : 4, std::vector<GifColorEntry>(map.begin(), map.begin() + colors))));
        RunResult r = s.Run(args, Words(c.view_keys) + "c " + Words(c.moves) + c.end + " !esc");
        ASSERT_EQ(r.status, 0) << r.err;

        const int32_t xmax = c.rows ? 639 : 799, ymax = c.rows ? 479 : 599;
        const ViewModel view = AfterKeys(InitialView(c.width, c.height - 1, c.zoom, xmax, ymax), c.view_keys);
        const std::vector<GifColorEntry> used(map.begin(), map.begin() + colors);
        const TextColors text = ExpectedTextColors(used);
        Screen expected = c.rows ? RowWayScreen(shown, view) : PixelWayScreen(shown, view);
        const std::string readout = Readout(shown, used, view, InspectedAt(view, c.moves));
        PaintTextLine(expected, readout, 0, text.fore, text.back);
        EXPECT_TRUE(SameScreen(s.ReadScreen(), expected)) << readout;
        if (c.view_keys.size() == 1) {
            EXPECT_EQ(view.pan_x, 100);
            EXPECT_NE(readout.find("X =  50"), std::string::npos) << readout;
        }
    }
}

// Escape ends the inspection too; the drawing that follows removes the box.
TEST(MultivueCommands, InspectionEndedWithEscape) {
    Session s;
    const Picture picture = PatternPicture(320, 200, 16);
    ASSERT_EQ(s.Run({"-q", s.Gif(PictureGif(picture, 4))}, "c right esc esc").status, 0);
    EXPECT_TRUE(SameScreen(s.ReadScreen(), PixelWayScreen(picture, InitialView(320, 199, 1))));
    EXPECT_EQ(s.Tones(), "500 10\n2000 200\n2000 200\n");
}

// Readouts on a 256-colour mode name the map's 8-bit components.
TEST(MultivueCommands, ReadoutOfAn8BitEntry) {
    Session s;
    Picture picture{64, 64, std::vector<unsigned char>(64 * 64, 200)};
    std::vector<GifColorEntry> map = PatternPalette(256);
    map[200] = {201, 7, 130};
    ASSERT_EQ(s.Run({"-q", "-u", "svga256.2", s.Gif(PictureGif(picture, 8, map))}, "c x !esc").status, 0);
    const ViewModel view = InitialView(64, 63, 1);
    const TextColors text = ExpectedTextColors(map);
    Screen expected = RowWayScreen(picture, view);
    const std::string readout = Readout(picture, map, view, InspectedAt(view, {}));
    ASSERT_EQ(readout.substr(0, 27), "Color = 200 [201,   7, 130]");
    PaintTextLine(expected, readout, 0, text.fore, text.back);
    EXPECT_TRUE(SameScreen(s.ReadScreen(), expected));
    EXPECT_EQ(s.ReadScreen().palette[200].Red, ShownPaletteEntry(map, 200).Red);
}

// Indices the map does not have are shown black and read out as black: a
// 2-entry global map with an image of 3-bit codes.
TEST(MultivueCommands, IndicesBeyondTheMap) {
    Session s;
    const std::string path = s.Path("beyond.gif");
    const std::vector<GifColorEntry> map = {{10, 20, 30}, {200, 210, 220}};
    const Picture picture = PatternPicture(40, 30, 8);
    // Written with a global map of 8 entries (so 3-bit codes), then the
    // map cut to its first 2: the screen descriptor's size field (the low
    // bits of the packed byte at offset 10) becomes 0, and 6 of the 8
    // entries after the descriptor go.
    std::vector<GifColorEntry> eight = map;
    eight.resize(8, GifColorEntry{90, 90, 90});
    std::string bytes = ReadFile(s.Gif(PictureGif(picture, 3, eight), "beyond.gif"));
    bytes[10] = static_cast<char>(bytes[10] & ~0x07);
    bytes.erase(13 + 2 * 3, 6 * 3);
    pixkit::test::WriteBytes(path, bytes);
    const ViewModel view = InitialView(40, 29, 1);
    const Cursor at = InspectedAt(view, {});
    ASSERT_GE(picture.At(at.x - view.origin_x, at.y - view.origin_y), 2) << "the cursor starts on an index beyond the map";
    ASSERT_EQ(s.Run({"-q", path}, "c x !esc").status, 0);
    const Screen screen = s.ReadScreen();
    for (std::size_t i = 0; i < screen.palette.size(); ++i) {
        const GifColorEntry want = ShownPaletteEntry(map, i);
        EXPECT_EQ(screen.palette[i].Red + screen.palette[i].Green * 256 + screen.palette[i].Blue * 65536,
                  want.Red + want.Green * 256 + want.Blue * 65536)
            << i;
    }
    Screen expected = PixelWayScreen(picture, view);
    const std::string readout = Readout(picture, map, view, at);
    EXPECT_NE(readout.find("[  0,   0,   0]"), std::string::npos) << readout;
    PaintTextLine(expected, readout, 0, 1, 0);  // a 2-entry map: text in entry 1 on a box of entry 0
    EXPECT_TRUE(SameScreen(screen, expected));
}

// A file without any colour map is shown in a grey ramp of its screen's
// bits per pixel, which the readouts use as well.
TEST(MultivueCommands, FileWithoutAnyMap) {
    Session s;
    const Picture picture = PatternPicture(40, 30, 4);
    const std::string path = s.Gif(PictureGif(picture, 2));
    // Drop the global map: clear its flag in the screen descriptor's packed
    // byte (offset 10) and cut its 4 entries of 3 bytes after the descriptor.
    std::string bytes = ReadFile(path);
    bytes[10] = static_cast<char>(bytes[10] & 0x7F);
    bytes.erase(13, 12);
    pixkit::test::WriteBytes(path, bytes);

    ASSERT_EQ(s.Run({"-q", path}, "c x s x !esc").status, 0);
    const std::vector<GifColorEntry> ramp = {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}};
    const Screen screen = s.ReadScreen();
    for (std::size_t i = 0; i < screen.palette.size(); ++i)
        EXPECT_EQ(screen.palette[i].Red, ShownPaletteEntry(ramp, i).Red) << i;
    const ViewModel view = InitialView(40, 29, 1);
    // The inspection's box is gone with the drawing after it.
    Screen expected = PixelWayScreen(picture, view);
    const std::vector<std::pair<int, std::string>> lines = {
        {1, "Multivue"},
        {10, "GIF File - " + path + "."},
        {20, "Gif Screen Size = [40, 30]. Contains 1 image(s)."},
        {30, "No Screen color map."},
        {40, "No Image color map."},
        {60, "Press anything to continue:"},
    };
    for (const auto &[y, text] : lines) PaintTextLine(expected, text, y, 3, 1);
    EXPECT_TRUE(SameScreen(screen, expected));

    // The readout names the ramp's grey.
    ASSERT_EQ(s.Run({"-q", path}, "c x !esc").status, 0);
    expected = PixelWayScreen(picture, view);
    const std::string readout = Readout(picture, ramp, view, InspectedAt(view, {}));
    PaintTextLine(expected, readout, 0, 3, 1);
    EXPECT_TRUE(SameScreen(s.ReadScreen(), expected)) << readout;
}

// Two-colour pictures, the only ones the two-colour adapters show: the
// text is drawn in entry 1 on a box of entry 0, so that it can be read.
TEST(MultivueCommands, TextOnTwoColourScreens) {
    struct Case {
        const char *adapter;
        int32_t xmax, ymax;
    } cases[] = {{"hercules", 719, 347}, {"cga", 639, 199}, {"vga", 639, 479}};
    const Picture picture = PatternPicture(40, 30, 2);
    for (const Case &c : cases) {
        Session s;
        const std::string path = s.Gif(PictureGif(picture, 1));
        ASSERT_EQ(s.Run({"-q", path}, "s x !esc", {{"PIXKIT_ADAPTER", c.adapter}}).status, 0) << c.adapter;
        const std::vector<GifColorEntry> map = PatternPalette(2);
        Screen expected = PixelWayScreen(picture, InitialView(40, 29, 1, c.xmax, c.ymax));
        const std::vector<std::pair<int, std::string>> lines = {
            {1, "Multivue"},
            {10, "GIF File - " + path + "."},
            {20, "Gif Screen Size = [40, 30]. Contains 1 image(s)."},
            {30, "Has Screen Color map of 1 bits. BackGround = [" + std::to_string(map[0].Red) + ", " +
                     std::to_string(map[0].Green) + ", " + std::to_string(map[0].Blue) + "]."},
            {40, "No Image color map."},
            {60, "Press anything to continue:"},
        };
        for (const auto &[y, line] : lines) PaintTextLine(expected, line, y, 1, 0);
        EXPECT_TRUE(SameScreen(s.ReadScreen(), expected)) << c.adapter;
    }
}

// A file name too long for the 80-character line is cut to 79 characters.
TEST(MultivueCommands, LongFileNameIsCut) {
    Session s;
    const Picture picture = PatternPicture(40, 30, 2);
    const std::string name = std::string(100, 'n') + ".gif";
    s.Gif(PictureGif(picture, 1), name);
    ASSERT_EQ(s.Run({"-q", name}, "s x !esc", {}, "", s.Path()).status, 0);
    const std::vector<GifColorEntry> map = PatternPalette(2);
    const TextColors text = ExpectedTextColors(map);
    Screen expected = PixelWayScreen(picture, InitialView(40, 29, 1));
    const std::vector<std::pair<int, std::string>> lines = {
        {1, "Multivue"},
        {10, ("GIF File - " + name + ".").substr(0, 79)},
        {20, "Gif Screen Size = [40, 30]. Contains 1 image(s)."},
        {30, "Has Screen Color map of 1 bits. BackGround = [" + std::to_string(map[0].Red) + ", " +
                 std::to_string(map[0].Green) + ", " + std::to_string(map[0].Blue) + "]."},
        {40, "No Image color map."},
        {60, "Press anything to continue:"},
    };
    for (const auto &[y, line] : lines) PaintTextLine(expected, line, y, text.fore, text.back);
    EXPECT_TRUE(SameScreen(s.ReadScreen(), expected));
}

} // namespace
} // namespace multivue::test
