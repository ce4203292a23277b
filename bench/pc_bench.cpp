// The virtual PC's drawing speed: full-screen putpixel passes, putimage
// rows (the 256-colour viewer's fast way) and rows of bytes stored into
// Hercules memory (the monochrome viewer's way), each beside the same
// stores into a plain array and, for putpixel, through an out-of-line call
// per pixel - the peers, measured in the same run.
//
//   pc_bench [benchmark options]
//
// The benchmarks use a private shared display in a scratch folder and the
// `none` monitor. Counters: passes/s and pixels/s, rows/s.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/graphics.h"
#include "pc/video.h"

namespace {

void EnterMode(benchmark::State &state, int driver, int mode) {
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) state.SkipWithError("initgraph failed");
}

// One pass: every pixel of the screen through putpixel.
void PutPixelPasses(benchmark::State &state, int driver, int mode) {
    EnterMode(state, driver, mode);
    const int width = getmaxx() + 1, height = getmaxy() + 1;
    int color = 0;
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) putpixel(x, y, (x + color) & 0xFF);
        ++color;
        benchmark::ClobberMemory();
    }
    state.counters["passes/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * width * height);
    closegraph();
}

// The peer: the same stores into a plain byte array.
void ArrayPasses(benchmark::State &state, int width, int height) {
    std::vector<unsigned char> screen(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    int color = 0;
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) screen[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>((x + color) & 0xFF);
        ++color;
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.counters["passes/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * width * height);
}

// The peer with a call per pixel, as putpixel has: an out-of-line store.
[[gnu::noinline]] void StoreByte(unsigned char *screen, std::size_t offset, unsigned char value) {
    screen[offset] = value;
    benchmark::ClobberMemory();
}

void CallPasses(benchmark::State &state, int width, int height) {
    std::vector<unsigned char> screen(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    int color = 0;
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                StoreByte(screen.data(), static_cast<std::size_t>(y) * width + x, static_cast<unsigned char>((x + color) & 0xFF));
        ++color;
    }
    state.counters["passes/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_putpixel_1024x768_256(benchmark::State &state) { PutPixelPasses(state, IBM8514, IBM8514HI); }
void BM_putpixel_640x480_16(benchmark::State &state) { PutPixelPasses(state, VGA, VGAHI); }
void BM_array_1024x768(benchmark::State &state) { ArrayPasses(state, 1024, 768); }
void BM_array_640x480(benchmark::State &state) { ArrayPasses(state, 640, 480); }
void BM_call_1024x768(benchmark::State &state) { CallPasses(state, 1024, 768); }
void BM_call_640x480(benchmark::State &state) { CallPasses(state, 640, 480); }

// putimage of one composed 1023-pixel row per screen row, as the viewer's
// fast way does at 1024 x 768.
void BM_putimage_row_1024x768(benchmark::State &state) {
    EnterMode(state, IBM8514, IBM8514HI);
    const int length = getmaxx(); // the fast way stops one column short
    std::vector<unsigned char> row(imagesize(0, 0, length - 1, 0));
    getimage(0, 0, length - 1, 0, row.data());
    for (int i = 0; i < length; ++i) row[4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    int y = 0;
    for (auto _ : state) {
        putimage(0, y, row.data(), COPY_PUT);
        if (++y > getmaxy()) y = 0;
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * length);
    closegraph();
}

void BM_memcpy_row_1023(benchmark::State &state) {
    std::vector<unsigned char> screen(1024 * 768), row(1023, 7);
    int y = 0;
    for (auto _ : state) {
        std::memcpy(screen.data() + static_cast<std::size_t>(y) * 1024, row.data(), row.size());
        benchmark::ClobberMemory();
        if (++y == 768) y = 0;
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * 1023);
}

// A Hercules screen stored byte by byte into segment 0xB000, 90 bytes a row
// at the interleaved row address.
void BM_hercules_bytes_720x348(benchmark::State &state) {
    EnterMode(state, HERCMONO, HERCMONOHI);
    unsigned char *page = pc_segment(PC_HERC_PAGE0);
    unsigned char value = 0;
    for (auto _ : state) {
        for (int y = 0; y < 348; ++y) {
            unsigned char *address = page + (y % 4) * 8192 + (y / 4) * 90;
            for (int b = 0; b < 90; ++b) *address++ = value++;
        }
        benchmark::ClobberMemory();
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 348, benchmark::Counter::kIsRate);
    closegraph();
}

BENCHMARK(BM_putpixel_1024x768_256);
BENCHMARK(BM_array_1024x768);
BENCHMARK(BM_call_1024x768);
BENCHMARK(BM_putpixel_640x480_16);
BENCHMARK(BM_array_640x480);
BENCHMARK(BM_call_640x480);
BENCHMARK(BM_putimage_row_1024x768);
BENCHMARK(BM_memcpy_row_1023);
BENCHMARK(BM_hercules_bytes_720x348);

} // namespace

int main(int argc, char **argv) {
    char folder[] = "/tmp/pixkit-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string display = std::string(folder) + "/display";
    setenv("PIXKIT_DISPLAY", display.c_str(), 1);
    setenv("PIXKIT_MONITOR", "none", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(display.c_str());
    rmdir(folder);
    return 0;
}
