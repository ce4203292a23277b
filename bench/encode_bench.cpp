// Encoding speed: pixkit's EGifPutLine on the pixels of the decoding
// benchmark's pictures, in pixels per second (one byte per pixel): the
// program to profile. bench/run.sh takes its figures from compare.py, which
// times the same entry (codecs.h) side by side with Pillow's encoder.
//
//   encode_bench [benchmark options]     files from $PIXKIT_BENCH_INPUTS
//
// Each file decode_*.gif of the folder gives the benchmark <name>/pixkit:
// its first image, decoded beforehand, written whole (open, screen and image
// descriptors, every row, close) to an in-memory file by
// bench_encode_pixkit; rows go out in the file's own order, so an
// interlaced picture is written interlaced. The
// counter output_bytes is the size of the GIF written, pixels the size of
// the image.
#include "codecs.h"

#include <pixkit/gif.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
    std::string name;
    int32_t width = 0, height = 0;
    int16_t bits = 8, interlace = 0;
    std::vector<GifColorEntry> map;
    std::vector<unsigned char> pixels; // rows in stream order
};

// The first image of a GIF file, decoded with pixkit.
bool Load(const fs::path &file, Picture &picture) {
    GifFileInfo *gif = DGifOpenFileName(file.c_str());
    if (gif == nullptr) return false;
    GifRecordKind kind = RECORD_UNDEFINED;
    while (DGifGetRecordType(gif, &kind) && kind == RECORD_EXTENSION) {
        int16_t code;
        unsigned char *block;
        if (!DGifGetExtension(gif, &code, &block)) break;
        while (block != nullptr && DGifGetExtensionNext(gif, &block)) {
        }
    }
    bool ok = kind == RECORD_IMAGE_DESC && DGifGetImageDesc(gif);
    if (ok) {
        picture.width = gif->ImageWidth;
        picture.height = gif->ImageHeight;
        picture.interlace = gif->ImageInterlace ? 1 : 0;
        const GifColorEntry *map = gif->ImageColorMap ? gif->ImageColorMap : gif->ScreenColorMap;
        picture.bits = gif->ImageColorMap ? gif->ImageBitsPerPixel : gif->ScreenBitsPerPixel;
        ok = map != nullptr;
        if (ok) picture.map.assign(map, map + (1 << picture.bits));
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
        for (int32_t y = 0; ok && y < picture.height; ++y)
            ok = DGifGetLine(gif, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width, 0) == 1;
    }
    DGifCloseFile(gif);
    return ok;
}

void BM_Pixkit(benchmark::State &state, const Picture *picture) {
    const auto *palette = reinterpret_cast<const unsigned char *>(picture->map.data());
    long size = 0;
    for (auto _ : state) {
        size = bench_encode_pixkit(picture->pixels.data(), picture->width, picture->height, picture->bits, palette,
                                   picture->interlace, nullptr, 0);
        if (size < 0) {
            state.SkipWithError("the encoder failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * picture->width * picture->height);
    state.counters["output_bytes"] = static_cast<double>(size);
    state.counters["pixels"] = static_cast<double>(picture->width) * picture->height;
}

std::vector<Picture> LoadPictures(const fs::path &folder) {
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("decode_", 0) == 0 && entry.path().extension() == ".gif") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Picture> pictures;
    for (const fs::path &file : files) {
        Picture picture;
        picture.name = file.stem().string();
        if (!Load(file, picture)) {
            std::fprintf(stderr, "encode_bench: %s does not decode\n", file.c_str());
            std::exit(1);
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

} // namespace

int main(int argc, char **argv) {
    const char *folder = std::getenv("PIXKIT_BENCH_INPUTS");
    if (folder == nullptr) {
        std::fprintf(stderr, "encode_bench: set PIXKIT_BENCH_INPUTS to the folder of bench/make_inputs.py\n");
        return 2;
    }
    static const std::vector<Picture> pictures = LoadPictures(folder);
    for (const Picture &picture : pictures)
        benchmark::RegisterBenchmark((picture.name + "/pixkit").c_str(), BM_Pixkit, &picture);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
