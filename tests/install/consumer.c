/* A C program using the installed library: opening a file that does not
 * exist must fail with the open error and its message. */
#include <pixkit/gif.h>

#include <stdio.h>

int main(int argc, char **argv) {
    const char *missing = argc > 1 ? argv[1] : "/nonexistent/file.gif";
    GifFileInfo *gif = DGifOpenFileName(missing);
    if (gif != NULL || _GifError != DEC_ERR_OPEN) {
        fprintf(stderr, "consumer: expected DEC_ERR_OPEN, got %d\n", _GifError);
        return 1;
    }
    PrintGifError();
    return GifLastError() == DEC_ERR_OPEN && GifLastError() == 0 ? 0 : 1;
}
