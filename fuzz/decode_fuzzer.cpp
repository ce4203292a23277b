// Fuzz target: a whole decode of the input, opened on an in-memory file.
//
// The input is decoded twice. The first pass reads every image row by row,
// as the viewers do. The second reads each image one of the other ways,
// chosen from a hash of the input (so that plain GIFs make good seeds):
// requests of varied lengths, single pixels, raw sub-blocks (DGifGetCode),
// LZW codes (DGifGetLZCodes), or a mixture of all of them in one image
// (which callers must not do, and which must still be safe). Where both
// passes read pixels, they must agree: the same pixels, and the same
// failure at the same point.
#include <pixkit/gif.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Enough for real pictures, small enough to keep each run fast.
constexpr std::size_t kPixelBudget = std::size_t{1} << 22;
constexpr int kRecordLimit = 4096;

enum class Way { Rows, Lengths, Pixels, RawBlocks, Codes, Mixed };

struct Random {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

struct Image {
    Way way = Way::Rows;
    std::vector<unsigned char> pixels; // stored order
    std::size_t delivered = 0;         // pixels handed out by successful requests
    int16_t result = 0;                // 0, or the code of the failure that ended it
};

struct Pass {
    std::vector<Image> images;
    int16_t result = 0;
};

int OpenMemory(const uint8_t *data, std::size_t size) {
    const int fd = memfd_create("fuzz", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Reads the current image's pixels in requests; returns 0 or the failure.
int16_t ReadPixels(GifFileInfo *gif, Image &image, Random &random, std::size_t &budget) {
    const std::size_t width = static_cast<std::size_t>(gif->ImageWidth);
    const std::size_t total = std::min(width * static_cast<std::size_t>(gif->ImageHeight), budget);
    budget -= total;
    image.pixels.assign(total, 0);
    while (image.delivered < total) {
        std::size_t length = 0;
        int16_t ok = 0;
        unsigned char *at = image.pixels.data() + image.delivered;
        switch (image.way) {
        case Way::Rows:
            length = std::min(width, total - image.delivered);
            ok = length == width ? DGifGetLine(gif, at, 0) : DGifGetLine(gif, at, static_cast<int32_t>(length));
            break;
        case Way::Pixels:
            length = 1;
            ok = DGifGetPixel(gif, at);
            break;
        default: {
            static constexpr std::size_t kLengths[] = {1, 2, 3, 7, 8, 9, 13, 255, 256, 787, 4095, 4096, 4097, 65535};
            length = random.Below(4) == 0 ? 1 + random.Below(64) : kLengths[random.Below(std::size(kLengths))];
            length = std::min(length, total - image.delivered);
            ok = DGifGetLine(gif, at, static_cast<int32_t>(length));
        }
        }
        if (!ok) return _GifError;
        image.delivered += length;
    }
    return 0;
}

int16_t ReadRawBlocks(GifFileInfo *gif) {
    int16_t code_size = 0;
    unsigned char *block = nullptr;
    if (!DGifGetCode(gif, &code_size, &block)) return _GifError;
    while (block != nullptr)
        if (!DGifGetCodeNext(gif, &block)) return _GifError;
    return 0;
}

int16_t ReadCodes(GifFileInfo *gif) {
    int16_t code = 0;
    for (long n = 0; n < (1L << 22); ++n) {
        if (!DGifGetLZCodes(gif, &code)) return _GifError;
        if (code == -1) return 0;
    }
    return 0;
}

// Every way at random within one image, including the ones that must not
// be mixed: only memory safety is checked.
int16_t ReadMixed(GifFileInfo *gif, Random &random, std::size_t &budget) {
    // A request of length 0 means a whole image row, so the buffer holds one.
    const std::size_t width = static_cast<std::size_t>(std::max<int32_t>(gif->ImageWidth, 0));
    std::vector<unsigned char> row(std::max<std::size_t>(4097, width));
    for (int step = 0; step < 64; ++step) {
        unsigned char *block = nullptr;
        int16_t number = 0;
        int16_t ok = 1;
        switch (random.Below(6)) {
        case 0: ok = DGifGetPixel(gif, row.data()); break;
        case 1: {
            const int32_t length = static_cast<int32_t>(std::min<std::size_t>(random.Below(4097), budget));
            budget -= static_cast<std::size_t>(length);
            ok = DGifGetLine(gif, row.data(), length);
            break;
        }
        case 2: ok = DGifGetLZCodes(gif, &number); break;
        case 3: ok = DGifGetCodeNext(gif, &block); break;
        case 4: ok = DGifGetCode(gif, &number, &block); break;
        default: ok = DGifGetLine(gif, row.data(), -static_cast<int32_t>(random.Below(10))); break;
        }
        if (!ok && _GifError != DEC_ERR_TOO_MANY_PIXELS) return _GifError;
    }
    return 0;
}

Pass Decode(const uint8_t *data, std::size_t size, bool rows_only, Random &random) {
    Pass pass;
    GifFileInfo *gif = DGifOpenFileHandle(static_cast<int16_t>(OpenMemory(data, size)));
    if (gif == nullptr) {
        pass.result = _GifError;
        return pass;
    }
    std::size_t budget = kPixelBudget;
    for (int record = 0; record < kRecordLimit && pass.result == 0 && budget > 0; ++record) {
        GifRecordKind kind = RECORD_UNDEFINED;
        if (!DGifGetRecordType(gif, &kind)) {
            pass.result = _GifError;
            break;
        }
        if (kind == RECORD_TERMINATE) break;
        if (kind == RECORD_EXTENSION) {
            int16_t code = 0;
            unsigned char *block = nullptr;
            int16_t ok = DGifGetExtension(gif, &code, &block);
            while (ok && block != nullptr) ok = DGifGetExtensionNext(gif, &block);
            if (!ok) pass.result = _GifError;
            continue;
        }
        if (!DGifGetImageDesc(gif)) {
            pass.result = _GifError;
            break;
        }
        Image image;
        if (!rows_only) image.way = static_cast<Way>(random.Below(6));
        const bool no_pixels = gif->ImageWidth == 0 || gif->ImageHeight == 0;
        if (no_pixels && (image.way == Way::Rows || image.way == Way::Lengths || image.way == Way::Pixels))
            image.way = Way::RawBlocks; // nothing to request: skip the data
        switch (image.way) {
        case Way::RawBlocks: image.result = ReadRawBlocks(gif); break;
        case Way::Codes: image.result = ReadCodes(gif); break;
        case Way::Mixed: image.result = ReadMixed(gif, random, budget); break;
        default: image.result = ReadPixels(gif, image, random, budget); break;
        }
        pass.result = image.result;
        pass.images.push_back(std::move(image));
    }
    DGifCloseFile(gif);
    return pass;
}

bool ReadsPixels(Way way) { return way == Way::Rows || way == Way::Lengths || way == Way::Pixels; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint64_t hash = 14695981039346656037ull; // FNV-1a of the input
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
    Random random{hash};

    const Pass rows = Decode(data, size, true, random);
    const Pass other = Decode(data, size, false, random);

    // Image by image, as long as both passes read pixels and got as far.
    const std::size_t common = std::min(rows.images.size(), other.images.size());
    for (std::size_t n = 0; n < common; ++n) {
        const Image &a = rows.images[n], &b = other.images[n];
        if (!ReadsPixels(b.way)) {
            // Raw sub-blocks leave the stream where decoding the pixels does.
            if (b.way == Way::RawBlocks && a.result == 0 && b.result == 0) continue;
            break;
        }
        const std::size_t compared = std::min(a.delivered, b.delivered);
        if (!std::equal(a.pixels.begin(), a.pixels.begin() + static_cast<long>(compared), b.pixels.begin()))
            std::abort(); // different pixels for the same data
        if (a.pixels.size() == b.pixels.size() && a.result != b.result) std::abort(); // different failures
        if (a.result != 0 || b.result != 0) break;
    }
    return 0;
}
