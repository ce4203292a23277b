// Encoding speed: pixkit's EGifPutLine on the pixels of the decoding
// benchmark's pictures, in pixels per second (one byte per pixel). Pillow's
// encoder on the same pixels is measured by pillow_encode.py in the same run.
//
//   encode_bench [benchmark options]     files from $PIXKIT_BENCH_INPUTS
//
// Each file decode_*.gif of the folder gives the benchmark <name>/pixkit:
// its first image, decoded beforehand, written whole (open, screen and image
// descriptors, every row, close) to an in-memory file; rows go out in the
// file's own order, so an interlaced picture is written interlaced. The
// counter output_bytes is the size of the GIF written, pixels the size of
// the image.
#include <pixkit/gif.h>

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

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

// Writes the picture to the in-memory file; returns the bytes written. The
// file is written over from its start each time, not truncated: its pages
// stay, as a buffer in memory would (the peer writes into one).
long Encode(const Picture &picture, int memfd, std::vector<unsigned char> &row) {
    lseek(memfd, 0, SEEK_SET);
    GifFileInfo *gif = EGifOpenFileHandle(static_cast<int16_t>(dup(memfd)));
    if (gif == nullptr) return -1;
    bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, picture.bits, 0, picture.bits,
                                picture.map.data()) &&
              EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, picture.interlace, picture.bits, nullptr);
    const std::size_t width = static_cast<std::size_t>(picture.width);
    for (int32_t y = 0; ok && y < picture.height; ++y) {
        // EGifPutLine masks the row in place: hand it a copy.
        std::copy_n(picture.pixels.data() + static_cast<std::size_t>(y) * width, width, row.data());
        ok = EGifPutLine(gif, row.data(), picture.width) == 1;
    }
    if (!EGifCloseFile(gif) || !ok) return -1;
    return static_cast<long>(lseek(memfd, 0, SEEK_CUR)); // the duplicate shared the offset
}

void BM_Pixkit(benchmark::State &state, const Picture *picture) {
    const int memfd = memfd_create(picture->name.c_str(), MFD_CLOEXEC);
    std::vector<unsigned char> row(static_cast<std::size_t>(picture->width));
    long size = 0;
    for (auto _ : state) {
        size = Encode(*picture, memfd, row);
        if (size < 0) {
            state.SkipWithError("the encoder failed");
            break;
        }
    }
    close(memfd);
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
