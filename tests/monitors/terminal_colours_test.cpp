// The colours of a picture in a 256-colour terminal (a private tmux with no
// COLORTERM): pale sky blues of a photograph stay blue, their hue close to
// the picture's own, as in truecolour (chosen by how far colours look, not
// by their RGB distance, which turns them purple).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "live_support.h"
#include "symbol_picture.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

struct Lab {
    double L, a, b;
};

double Linear(uint32_t channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// CIE L*a*b* (D65) of linear RGB.
Lab ToLab(double r, double g, double b) {
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
                 z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The mean colour (as light mixes) of the dots or pixels that `at` gives
// for i in [0, count).
template <typename At> Lab MeanColour(int count, At at) {
    double r = 0, g = 0, b = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t c = at(i);
        r += Linear(c >> 16 & 255) / count;
        g += Linear(c >> 8 & 255) / count;
        b += Linear(c & 255) / count;
    }
    return ToLab(r, g, b);
}

double HueDegrees(const Lab &c) { return std::atan2(c.b, c.a) * 180 / M_PI; }

// 320 x 200 of pale to deep sky blues (hues 195 to 230 degrees) in 8 x 5
// patches.
TestGif SkyBlues() {
    TestGif gif{.width = 320, .height = 200, .bits = 8};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 8; ++i) {
            const double hue = (195 + 5 * i) / 60.0, s = 0.25 + 0.12 * j, v = std::min(1.0, 0.75 + 0.03 * i);
            const double f = hue - std::floor(hue); // sextant 3 (cyan to blue): r = p, g = q, b = v
            const double p = v * (1 - s), q = v * (1 - s * f);
            gif.palette.push_back({static_cast<unsigned char>(255 * p), static_cast<unsigned char>(255 * q),
                                   static_cast<unsigned char>(255 * v)});
        }
    while (gif.palette.size() < 256) gif.palette.push_back({0, 0, 0});
    TestImage image{.left = 0, .top = 0, .width = 320, .height = 200};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) image.pixels.push_back(static_cast<unsigned char>(y * 5 / 200 * 8 + x * 8 / 320));
    gif.images.push_back(image);
    return gif;
}

TEST(TerminalColoursTest, SkyBluesStayBlueIn256Colours) {
    if (FindProgram("tmux").empty()) GTEST_SKIP() << "needs tmux";
    ScratchDir dir;
    const TestGif gif = SkyBlues();
    WriteTestGif(dir.Path("sky.gif"), gif);
    std::ostringstream script;
    script << "#!/bin/sh\nunset COLORTERM\n"
           << "env PIXKIT_MONITOR=terminal PIXKIT_TERMINAL=symbols PIXKIT_DISPLAY=" << dir.Path("display")
           << " PIXKIT_SOUND=off ASAN_OPTIONS=detect_leaks=0 " << MultivuePath() << " -q -u SVGA256.0 "
           << dir.Path("sky.gif") << " 2> " << dir.Path("stderr") << "\nexec sleep 600\n";
    TmuxSession tmux(WriteScript(dir, script.str()), 80, 24);
    ASSERT_TRUE(tmux.started());
    const std::string screen = AwaitSteady([&] { return tmux.Screen(true); }, HasSymbols, 30);
    ASSERT_TRUE(HasSymbols(screen)) << ReadFile(dir.Path("stderr"));
    ASSERT_EQ(screen.find("38;2;"), std::string::npos) << "not drawn in 256 colours";
    const SymbolPicture shown = ReadSymbols(screen, 80, 24);
    // The picture's cells: the 4:3 screen, 64 x 24 of 80 x 24, centred.
    const int x0 = 8, width = 64, height = 24;
    double error = 0;
    for (int cy = 0; cy < height; ++cy)
        for (int cx = 0; cx < width; ++cx) {
            const Lab seen = MeanColour(64, [&](int i) {
                return shown.colours[static_cast<std::size_t>(8 * cy + i / 8) * 8 * 80 + 8 * (x0 + cx) + i % 8];
            });
            const int px0 = cx * 320 / width, px1 = (cx + 1) * 320 / width;
            const int py0 = cy * 200 / height, py1 = (cy + 1) * 200 / height, across = px1 - px0;
            const Lab truth = MeanColour(across * (py1 - py0), [&](int i) {
                const auto &c = gif.palette[gif.images[0].pixels[static_cast<std::size_t>(py0 + i / across) * 320 +
                                                                 px0 + i % across]];
                return static_cast<uint32_t>(c.Red << 16 | c.Green << 8 | c.Blue);
            });
            const double d = std::fabs(HueDegrees(seen) - HueDegrees(truth));
            error += std::min(d, 360 - d) / (width * height);
        }
    std::printf("sky blues in 256 colours: mean hue error %.1f degrees\n", error);
    EXPECT_LT(error, 9.0);
}

} // namespace
} // namespace pixkit::test
