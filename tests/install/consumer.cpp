// A C++ program using the installed library through the same header.
#include <pixkit/gif.h>

#include <cstdio>

int main() {
    _GifError = DEC_ERR_NOT_GIF;
    PrintGifError();
    const int16_t code = GifLastError();
    GifFileInfo *gif = DGifOpenFileName("/nonexistent/file.gif");
    if (gif != nullptr || code != DEC_ERR_NOT_GIF || _GifError != DEC_ERR_OPEN) {
        std::fprintf(stderr, "consumer: unexpected results\n");
        return 1;
    }
    return 0;
}
