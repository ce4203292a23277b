// pixkit-testpictures: writes pixkit's test pictures, deterministic GIF
// files made with pixkit's own encoder. Tests, benchmarks and the demo use
// them, and the program doubles as an example of the encoder's API.
//
//   pixkit-testpictures NAME OUTPUT.gif   write one picture
//   pixkit-testpictures --all DIRECTORY   write every picture as NAME.gif
//   pixkit-testpictures --list            list the names, one a line
//
// Every picture is computed with integer arithmetic only, so that the same
// name gives the same bytes on every machine.
#include <pixkit/gif.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------ colour maths

struct Rgb {
    int r, g, b; // 0..255
};

// A pseudo-random number of the pixel position: the pictures' fine detail.
uint32_t Noise(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// A triangle wave of period `period`, 0..256.
int Wave(int t, int period) {
    const int phase = ((t % period) + period) % period;
    const int half = period / 2;
    return (phase < half ? phase : period - phase) * 256 / half;
}

int ISqrt(int v) {
    int r = 0;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Smooth noise: random values on a grid of `cell` pixels, blended
// bilinearly in between; 0..255.
int SmoothNoise(int x, int y, int cell, uint32_t seed) {
    const int gx = x / cell, gy = y / cell, fx = x % cell, fy = y % cell;
    const auto at = [seed](int i, int j) {
        return static_cast<int>(Noise(static_cast<uint32_t>(i) + seed, static_cast<uint32_t>(j)) & 255);
    };
    const int top = at(gx, gy) * (cell - fx) + at(gx + 1, gy) * fx;
    const int bottom = at(gx, gy + 1) * (cell - fx) + at(gx + 1, gy + 1) * fx;
    return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

// A landscape at (x, y) of a width x height frame: a sky gradient with
// clouds, a sun with a soft rim, rolling hills with grass texture, and a
// lake. Like a photograph it has smooth areas, fine grain and soft edges.
Rgb Landscape(int x, int y, int width, int height) {
    const int u = x * 1024 / width, v = y * 1024 / height; // 0..1023
    const int grain = static_cast<int>(Noise(x, y) % 17) - 8;  // sensor noise
    const int horizon = 560 + (Wave(u, 700) - 128) / 3 + (Wave(u + 90, 230) - 128) / 8;
    if (v < horizon) {
        const int dx = u - 760, dy = v - 250, d = ISqrt(dx * dx + dy * dy);
        Rgb sky{60 + v * 150 / 1024, 110 + v * 120 / 1024, 230 - v * 40 / 1024};
        if (d < 110) { // the sun and its glow
            const int glow = (110 - d) * 255 / 110;
            sky = {sky.r + glow, sky.g + glow * 3 / 4, sky.b - glow / 3};
        }
        const int cloud = (SmoothNoise(u, v * 2, 128, 1) * 3 + SmoothNoise(u, v, 32, 2)) / 4;
        if (cloud > 140) {
            const int white = (cloud - 140) * 2;
            sky = {sky.r + white, sky.g + white, sky.b + white / 2};
        }
        return {Clamp(sky.r + grain), Clamp(sky.g + grain), Clamp(sky.b + grain)};
    }
    if (v > 860 && u > 180 && u < 640) { // the lake
        const int ripple = SmoothNoise(u * 4, v, 24, 3) / 8 + grain;
        return {Clamp(40 + ripple), Clamp(90 + ripple + (v - 860) / 4), Clamp(170 + ripple)};
    }
    const int depth = v - horizon; // the grass darkens towards the viewer
    const int patches = SmoothNoise(u, v, 64, 4) / 3 - 40;
    const int blades = static_cast<int>(Noise(x, y / 2) % 40) - 20;
    return {Clamp(70 - depth / 10 + patches / 2 + blades + grain),
            Clamp(170 - depth / 6 + patches + blades + grain), Clamp(50 + blades / 2 + grain)};
}

// The 256-colour map: 8 levels of red and green, 4 of blue (3-3-2).
std::vector<GifColorEntry> ThreeThreeTwoMap() {
    std::vector<GifColorEntry> map(256);
    for (int i = 0; i < 256; ++i)
        map[i] = {static_cast<unsigned char>((i >> 5) * 255 / 7),
                  static_cast<unsigned char>(((i >> 2) & 7) * 255 / 7),
                  static_cast<unsigned char>((i & 3) * 255 / 3)};
    return map;
}

// 4 x 4 ordered dither thresholds, 0..15.
constexpr int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Quantises a colour to the 3-3-2 map with ordered dither at (x, y).
unsigned char ToThreeThreeTwo(Rgb c, int x, int y) {
    const int t = kBayer4[y & 3][x & 3];
    const auto level = [t](int value, int levels) {
        const int scaled = value * (levels - 1) * 16 / 255 + t; // 16ths of a step
        const int l = scaled / 16;
        return l > levels - 1 ? levels - 1 : l;
    };
    return static_cast<unsigned char>(level(c.r, 8) << 5 | level(c.g, 8) << 2 | level(c.b, 4));
}

// The 16 colours of the EGA default palette.
std::vector<GifColorEntry> EgaMap() {
    std::vector<GifColorEntry> map(16);
    for (int i = 0; i < 16; ++i) {
        const int bright = i & 8 ? 0x55 : 0;
        map[i] = {static_cast<unsigned char>((i & 4 ? 0xAA : 0) + bright),
                  static_cast<unsigned char>((i & 2 ? 0xAA : 0) + bright),
                  static_cast<unsigned char>((i & 1 ? 0xAA : 0) + bright)};
    }
    map[6] = {0xAA, 0x55, 0x00}; // brown, not dark yellow
    return map;
}

// ------------------------------------------------------- writing a picture

// One open output stream; reports the encoder's error on failure.
class GifWriter {
public:
    explicit GifWriter(const std::string &path) : gif_(EGifOpenFileName(path.c_str(), 0)) {}
    ~GifWriter() {
        if (gif_) EGifCloseFile(gif_);
    }
    GifWriter(const GifWriter &) = delete;
    GifWriter &operator=(const GifWriter &) = delete;

    GifFileInfo *get() const { return gif_; }
    bool ok() const { return gif_ && !failed_; }
    // Keeps a failed step's result; the first failure's code stays stored.
    bool Check(int16_t status) {
        if (status != 1 && !failed_) failed_ = true;
        return !failed_;
    }
    // Closes the stream; true when every step and the close succeeded.
    bool Close() {
        const bool closed = EGifCloseFile(gif_) == 1;
        gif_ = nullptr;
        return closed && !failed_;
    }

private:
    GifFileInfo *gif_;
    bool failed_ = false;
};

// A one-image picture of width x height from a pixel function, rows in
// order, or in the four passes of the GIF standard when interlaced.
template <class PixelOf>
bool WriteSingleImage(const std::string &path, int width, int height, int bits,
                      const std::vector<GifColorEntry> &map, bool interlaced, PixelOf pixel_of) {
    GifWriter out(path);
    if (!out.get()) return false;
    out.Check(EGifPutScreenDesc(out.get(), width, height, 8, 0, static_cast<int16_t>(bits), map.data()));
    out.Check(EGifPutImageDesc(out.get(), 0, 0, width, height, interlaced, static_cast<int16_t>(bits), nullptr));

    struct Pass {
        int first, step;
    };
    static constexpr Pass kSequential[] = {{0, 1}};
    static constexpr Pass kInterlaced[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    std::vector<unsigned char> row(static_cast<std::size_t>(width));
    const auto write_passes = [&](const auto &passes) {
        for (const Pass &pass : passes)
            for (int y = pass.first; y < height && out.ok(); y += pass.step) {
                for (int x = 0; x < width; ++x) row[x] = pixel_of(x, y);
                out.Check(EGifPutLine(out.get(), row.data(), width));
            }
    };
    if (interlaced)
        write_passes(kInterlaced);
    else
        write_passes(kSequential);
    return out.Close();
}

bool WritePhoto(const std::string &path, int width, int height, bool interlaced = false) {
    return WriteSingleImage(path, width, height, 8, ThreeThreeTwoMap(), interlaced, [&](int x, int y) {
        return ToThreeThreeTwo(Landscape(x, y, width, height), x, y);
    });
}

// 640 x 480 in the 16 EGA colours: flat areas and hard edges, as drawn by
// a paint program: a checkered floor, coloured bars, rings.
bool WriteSixteen(const std::string &path) {
    return WriteSingleImage(path, 640, 480, 4, EgaMap(), false, [](int x, int y) -> unsigned char {
        if (y >= 360) return ((x / 40 + (y - 360) / 30) & 1) ? 15 : 8; // floor
        const int dx = x - 430, dy = y - 180, d2 = dx * dx + dy * dy;
        if (d2 < 150 * 150) return static_cast<unsigned char>(9 + (ISqrt(d2) / 25) % 7); // rings
        if (x < 200) return static_cast<unsigned char>(1 + (y / 45) % 7);                // bars
        return (Noise(x / 16, y / 16) & 7) == 0 ? 14 : 1;                                // stars
    });
}

// 720 x 348 in black and white: the landscape's luminance through an 8 x 8
// ordered dither, as a Hercules screen shows a photograph.
bool WriteDither(const std::string &path) {
    const std::vector<GifColorEntry> map = {{0, 0, 0}, {255, 255, 255}};
    return WriteSingleImage(path, 720, 348, 1, map, false, [](int x, int y) -> unsigned char {
        // The 8 x 8 Bayer threshold, 0..63: the low bits of x and y,
        // interleaved, give its high bits.
        int t = 0;
        for (int bit = 0; bit < 3; ++bit)
            t = (t << 2) | ((((x ^ y) >> bit) & 1) << 1) | ((y >> bit) & 1);
        const Rgb c = Landscape(x, y, 720, 348);
        const int luminance = (c.r * 30 + c.g * 59 + c.b * 11) / 100; // 0..255
        return luminance * 64 / 256 > t ? 1 : 0;
    });
}

// 400 x 300 made of six images: five tiles, each with a local map of its
// own size (2 to 256 colours) and one that goes back to the global map.
bool WriteMultiImage(const std::string &path) {
    GifWriter out(path);
    if (!out.get()) return false;
    const std::vector<GifColorEntry> global = EgaMap();
    out.Check(EGifPutScreenDesc(out.get(), 400, 300, 8, 0, 4, global.data()));
    struct Tile {
        int left, top, width, height, bits;
        bool local;
    };
    const Tile tiles[] = {{0, 0, 200, 150, 1, true},    {200, 0, 200, 150, 3, true},
                          {0, 150, 200, 150, 5, true},  {200, 150, 200, 150, 8, true},
                          {150, 110, 100, 80, 2, true}, {20, 20, 60, 40, 4, false}};
    for (const Tile &tile : tiles) {
        const int colours = 1 << tile.bits;
        std::vector<GifColorEntry> local(static_cast<std::size_t>(colours));
        for (int i = 0; i < colours; ++i) // a ramp from dark to the tile's hue
            local[i] = {static_cast<unsigned char>(i * 255 / (colours - 1)),
                        static_cast<unsigned char>(tile.bits * 31),
                        static_cast<unsigned char>(255 - i * 255 / (colours - 1))};
        out.Check(EGifPutImageDesc(out.get(), tile.left, tile.top, tile.width, tile.height, 0,
                                   static_cast<int16_t>(tile.bits), tile.local ? local.data() : nullptr));
        std::vector<unsigned char> row(static_cast<std::size_t>(tile.width));
        for (int y = 0; y < tile.height && out.ok(); ++y) {
            for (int x = 0; x < tile.width; ++x)
                row[x] = static_cast<unsigned char>((x + y + (Noise(x, y) & 7)) * colours / (tile.width + tile.height + 8));
            out.Check(EGifPutLine(out.get(), row.data(), 0));
        }
    }
    return out.Close();
}

// 320 x 200, GIF89a, with a comment, an application extension (looping),
// a graphic control extension and a plain text extension around its image.
bool WriteExtensions(const std::string &path) {
    EGifSetGifVersion("89a"); // for the streams opened from now on
    GifWriter out(path);
    EGifSetGifVersion("87a");
    if (!out.get()) return false;
    const std::vector<GifColorEntry> map = ThreeThreeTwoMap();
    out.Check(EGifPutScreenDesc(out.get(), 320, 200, 8, 0, 8, map.data()));
    out.Check(EGifPutComment(out.get(), "pixkit test picture: extensions around one image"));

    // An application extension: 8 bytes of identifier, 3 of authentication
    // code, in one sub-block.
    out.Check(EGifPutExtension(out.get(), 0xFF, 11, "PIXKITTP1.0"));
    const unsigned char control[4] = {0x04, 10, 0, 0}; // keep, 0.1 s, no transparency
    out.Check(EGifPutExtension(out.get(), 0xF9, 4, control));
    const unsigned char text[12] = {10, 0, 10, 0, 100, 0, 16, 0, 8, 16, 255, 0}; // grid, cell, colours
    out.Check(EGifPutExtension(out.get(), 0x01, 12, text));

    out.Check(EGifPutImageDesc(out.get(), 0, 0, 320, 200, 0, 8, nullptr));
    std::vector<unsigned char> row(320);
    for (int y = 0; y < 200 && out.ok(); ++y) {
        for (int x = 0; x < 320; ++x) row[x] = ToThreeThreeTwo(Landscape(x, y, 320, 200), x, y);
        out.Check(EGifPutLine(out.get(), row.data(), 320));
    }
    out.Check(EGifPutComment(out.get(), "a second comment after the image"));
    return out.Close();
}

// ----------------------------------------------------------- the catalogue

struct Entry {
    const char *name;
    const char *description;
    bool (*write)(const std::string &path);
};

const Entry kPictures[] = {
    {"photo-320x200", "256-colour landscape, 320 x 200",
     [](const std::string &p) { return WritePhoto(p, 320, 200); }},
    {"photo-640x480", "256-colour landscape, 640 x 480",
     [](const std::string &p) { return WritePhoto(p, 640, 480); }},
    {"photo-1024x768", "256-colour landscape, 1024 x 768",
     [](const std::string &p) { return WritePhoto(p, 1024, 768); }},
    {"photo-1280x800", "256-colour landscape, 1 megapixel",
     [](const std::string &p) { return WritePhoto(p, 1280, 800); }},
    {"photo-1600x1200", "256-colour landscape, 2 megapixels",
     [](const std::string &p) { return WritePhoto(p, 1600, 1200); }},
    {"photo-2560x1600", "256-colour landscape, 4 megapixels",
     [](const std::string &p) { return WritePhoto(p, 2560, 1600); }},
    {"sixteen-640x480", "16 EGA colours, flat areas and edges, 640 x 480", WriteSixteen},
    {"dither-720x348", "black and white ordered dither, 720 x 348", WriteDither},
    {"interlaced-640x480", "256-colour landscape, interlaced, 640 x 480",
     [](const std::string &p) { return WritePhoto(p, 640, 480, true); }},
    {"multi-image-400x300", "six images with local colour maps of 2 to 256 colours", WriteMultiImage},
    {"extensions-320x200", "GIF89a with comment, application, control and text extensions",
     WriteExtensions},
};

int Usage() {
    std::fprintf(stderr, "usage: pixkit-testpictures NAME OUTPUT.gif\n"
                         "       pixkit-testpictures --all DIRECTORY\n"
                         "       pixkit-testpictures --list\n");
    return 1;
}

bool Write(const Entry &entry, const std::string &path) {
    if (entry.write(path)) return true;
    std::fprintf(stderr, "pixkit-testpictures: %s: ", path.c_str());
    PrintGifError();
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Entry &entry : kPictures) std::printf("%-22s %s\n", entry.name, entry.description);
        return 0;
    }
    if (argc != 3) return Usage();
    if (std::strcmp(argv[1], "--all") == 0) {
        bool ok = true;
        for (const Entry &entry : kPictures)
            ok &= Write(entry, std::string(argv[2]) + "/" + entry.name + ".gif");
        return ok ? 0 : 2;
    }
    for (const Entry &entry : kPictures)
        if (std::strcmp(argv[1], entry.name) == 0) return Write(entry, argv[2]) ? 0 : 2;
    std::fprintf(stderr, "pixkit-testpictures: no picture named %s (see --list)\n", argv[1]);
    return 1;
}
