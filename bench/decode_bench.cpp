// Decoding speed: pixkit's DGifGetLine against stb_image's GIF decoder on
// the same files, in pixels per second (one byte per pixel).
//
//   decode_bench [benchmark options]     files from $PIXKIT_BENCH_INPUTS
//
// Each file decode_*.gif of the folder gives two benchmarks,
// <name>/pixkit and <name>/stb; each decodes every image of the file. The
// files are read into memory first; the pixkit decoder reads them through
// an in-memory file. The counter pixels is the number of pixels of all the
// file's images, the figure every decoder's time is divided into.
#include <pixkit/gif.h>

#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string name;
    std::vector<unsigned char> bytes;
    int memfd = -1;
    long pixels = 0; // of all its images
};

// Decodes every image of the stream into a screen buffer, row by row,
// placing interlaced rows by their passes. Returns the pixels decoded.
long DecodeWithPixkit(int memfd, std::vector<unsigned char> &screen) {
    lseek(memfd, 0, SEEK_SET);
    GifFileInfo *gif = DGifOpenFileHandle(static_cast<int16_t>(dup(memfd)));
    if (gif == nullptr) return -1;
    const std::size_t width = static_cast<std::size_t>(gif->ScreenWidth);
    screen.resize(width * static_cast<std::size_t>(gif->ScreenHeight));
    long pixels = 0;
    for (;;) {
        GifRecordKind kind;
        if (!DGifGetRecordType(gif, &kind) || kind == RECORD_TERMINATE) break;
        if (kind == RECORD_EXTENSION) {
            int16_t code;
            unsigned char *block;
            if (!DGifGetExtension(gif, &code, &block)) break;
            while (block != nullptr && DGifGetExtensionNext(gif, &block)) {
            }
            continue;
        }
        if (!DGifGetImageDesc(gif)) break;
        const int top = gif->ImageTop, height = gif->ImageHeight, left = gif->ImageLeft;
        const auto row = [&](int y) { return screen.data() + static_cast<std::size_t>(top + y) * width + left; };
        if (gif->ImageInterlace) {
            static constexpr int kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kFirst[pass]; y < height; y += kStep[pass]) DGifGetLine(gif, row(y), 0);
        } else {
            for (int y = 0; y < height; ++y) DGifGetLine(gif, row(y), 0);
        }
        pixels += static_cast<long>(gif->ImageWidth) * height;
    }
    DGifCloseFile(gif);
    return pixels;
}

void Count(benchmark::State &state, const Input *input) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input->pixels);
    state.counters["pixels"] = static_cast<double>(input->pixels);
}

void BM_Pixkit(benchmark::State &state, const Input *input) {
    std::vector<unsigned char> screen;
    for (auto _ : state) benchmark::DoNotOptimize(DecodeWithPixkit(input->memfd, screen));
    Count(state, input);
}

// stb_image decodes all frames of a GIF (each composed onto the screen, as
// RGBA) only through its animation call; a file of one image costs the same
// either way.
void BM_Stb(benchmark::State &state, const Input *input) {
    for (auto _ : state) {
        int width = 0, height = 0, frames = 0, channels = 0;
        int *delays = nullptr;
        unsigned char *pixels = stbi_load_gif_from_memory(input->bytes.data(), static_cast<int>(input->bytes.size()),
                                                          &delays, &width, &height, &frames, &channels, 0);
        if (pixels == nullptr) {
            state.SkipWithError(stbi_failure_reason());
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
        stbi_image_free(delays);
    }
    Count(state, input);
}

std::vector<Input> LoadInputs(const fs::path &folder) {
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("decode_", 0) == 0 && entry.path().extension() == ".gif") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Input> inputs;
    for (const fs::path &file : files) {
        Input input;
        input.name = file.stem().string();
        std::ifstream in(file, std::ios::binary);
        input.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        input.memfd = memfd_create(input.name.c_str(), MFD_CLOEXEC);
        if (input.memfd < 0 || write(input.memfd, input.bytes.data(), input.bytes.size()) !=
                                   static_cast<ssize_t>(input.bytes.size())) {
            std::fprintf(stderr, "decode_bench: cannot hold %s in memory\n", file.c_str());
            std::exit(1);
        }
        std::vector<unsigned char> screen;
        input.pixels = DecodeWithPixkit(input.memfd, screen);
        if (input.pixels <= 0) {
            std::fprintf(stderr, "decode_bench: %s does not decode\n", file.c_str());
            std::exit(1);
        }
        inputs.push_back(std::move(input));
    }
    return inputs;
}

} // namespace

int main(int argc, char **argv) {
    const char *folder = std::getenv("PIXKIT_BENCH_INPUTS");
    if (folder == nullptr) {
        std::fprintf(stderr, "decode_bench: set PIXKIT_BENCH_INPUTS to the folder of bench/make_inputs.py\n");
        return 2;
    }
    static const std::vector<Input> inputs = LoadInputs(folder);
    for (const Input &input : inputs) {
        benchmark::RegisterBenchmark((input.name + "/pixkit").c_str(), BM_Pixkit, &input);
        benchmark::RegisterBenchmark((input.name + "/stb").c_str(), BM_Stb, &input);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
