/*
 * pixkit/gif.h - the GIF library: records, record kinds, error codes,
 * the decoder (DGif...), the encoder (EGif...) and the error store.
 *
 * Usable from C and C++. Every operation returns a status of 1 for success
 * and 0 for failure (the opens return a new GifFileInfo or NULL); a failure
 * leaves its code in _GifError. A successful open sets _GifError to 0; any
 * other success leaves it as it was.
 *
 * Dimensions and positions (ScreenWidth, ScreenHeight, ImageLeft, ImageTop,
 * ImageWidth, ImageHeight, and the matching arguments) are held in 32-bit
 * fields so that the whole range of the format, 0 to 65535, reads as it
 * stands. Every other number is a signed 16-bit value.
 *
 * Threads: streams are independent; each may be used by one thread at a
 * time, and threads may use streams of their own at once. Two things are one
 * per process: the error store (_GifError: when threads fail at the same
 * time, the code one reads may be another's; hold one lock around a call and
 * the reading of its code where the code matters), and the version that
 * EGifSetGifVersion sets for every later open.
 *
 * Manual pages: pixkit_read(3), pixkit_write(3), pixkit_errors(3); a guide
 * with a complete decoding and encoding program: docs/api.md (installed in
 * /usr/share/doc/libpixkit-dev).
 */
#ifndef PIXKIT_GIF_H
#define PIXKIT_GIF_H

#include <stdint.h>

#include <pixkit/export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- records */

/* One colour: the three bytes of a colour table entry, in stream order. */
typedef struct GifColorEntry {
    unsigned char Red;
    unsigned char Green;
    unsigned char Blue;
} GifColorEntry;

/* A colour map is an array of (1 << bits-per-pixel) GifColorEntry; the
 * count is not stored. */

/* The kind of the next record, as given by its introducer byte. */
typedef int16_t GifRecordKind;
enum {
    RECORD_UNDEFINED = 0,  /* any byte but the three below */
    RECORD_IMAGE_DESC = 2, /* 0x2C ',' */
    RECORD_EXTENSION = 3,  /* 0x21 '!' */
    RECORD_TERMINATE = 4   /* 0x3B ';' */
};

/* One open GIF stream, read or written. Fields in this order. */
typedef struct GifFileInfo {
    int32_t ScreenWidth;        /* logical screen width, 0..65535 */
    int32_t ScreenHeight;       /* logical screen height, 0..65535 */
    int16_t ColorResolution;    /* colour resolution in bits, 1..8 */
    int16_t ScreenBitsPerPixel; /* size exponent of the global map, 1..8 */
    int16_t BackgroundColor;    /* background colour index, 0..255 */
    int32_t ImageLeft;          /* current image's left edge */
    int32_t ImageTop;           /* current image's top edge */
    int32_t ImageWidth;         /* current image's width */
    int32_t ImageHeight;        /* current image's height */
    int16_t ImageInterlace;     /* 0: row after row; read back as 64 when interlaced */
    int16_t ImageBitsPerPixel;  /* size exponent of the local map, 1..8 */
    GifColorEntry *ScreenColorMap; /* the global map, or NULL */
    GifColorEntry *ImageColorMap;  /* the most recent local map, or NULL */
    void *Private;                 /* the decoder's or encoder's own state */
} GifFileInfo;

/* ------------------------------------------------------------ error codes */

enum {
    ENC_ERR_OPEN = 1,
    ENC_ERR_WRITE = 2,
    ENC_ERR_SCREEN_SET = 3,
    ENC_ERR_IMAGE_ACTIVE = 4,
    ENC_ERR_NO_COLORMAP = 5,
    ENC_ERR_TOO_MANY_PIXELS = 6,
    ENC_ERR_NO_MEMORY = 7,
    ENC_ERR_DISK_FULL = 8,
    ENC_ERR_CLOSE = 9,
    ENC_ERR_NOT_FOR_WRITE = 10,

    DEC_ERR_OPEN = 101,
    DEC_ERR_READ = 102,
    DEC_ERR_NOT_GIF = 103,
    DEC_ERR_NO_SCREEN = 104,
    DEC_ERR_NO_IMAGE = 105,
    DEC_ERR_NO_COLORMAP = 106,
    DEC_ERR_BAD_RECORD = 107,
    DEC_ERR_TOO_MANY_PIXELS = 108,
    DEC_ERR_NO_MEMORY = 109,
    DEC_ERR_CLOSE = 110,
    DEC_ERR_NOT_FOR_READ = 111,
    DEC_ERR_DEFECTIVE_IMAGE = 112,
    DEC_ERR_EARLY_EOF = 113
};

/* ------------------------------------------------------------ error store */

/* The code of the most recent failure; 0 for none. */
extern PIXKIT_API int16_t _GifError;

/* Returns the stored code and sets the store to 0. */
PIXKIT_API int16_t GifLastError(void);

/* Writes "\nPIXKIT error: <message>.\n" for the stored code to stderr, or
 * "\nPIXKIT undefined error <n>.\n" for a code without a message. The store
 * is left as it is. */
PIXKIT_API void PrintGifError(void);

/* ---------------------------------------------------------------- decoder */

/* Opens a file by name (DEC_ERR_OPEN when it cannot be opened) and reads its
 * header and screen descriptor. */
PIXKIT_API GifFileInfo *DGifOpenFileName(const char *FileName);

/* Takes an open handle (0 is standard input); the stream owns it from then on
 * and DGifCloseFile closes it. Reads the header and screen descriptor. */
PIXKIT_API GifFileInfo *DGifOpenFileHandle(int16_t FileHandle);

/* Reads the logical screen descriptor and global colour map. The opens call
 * it; callers do not. */
PIXKIT_API int16_t DGifGetScreenDesc(GifFileInfo *GifFile);

/* Reads one introducer byte and stores its kind. */
PIXKIT_API int16_t DGifGetRecordType(GifFileInfo *GifFile, GifRecordKind *Kind);

/* Reads an image descriptor, its local map and the LZW code size byte. */
PIXKIT_API int16_t DGifGetImageDesc(GifFileInfo *GifFile);

/* Decodes LineLen pixels (0: ImageWidth) of the current image into Line. */
PIXKIT_API int16_t DGifGetLine(GifFileInfo *GifFile, unsigned char *Line, int32_t LineLen);

/* Decodes the next pixel of the current image. */
PIXKIT_API int16_t DGifGetPixel(GifFileInfo *GifFile, unsigned char *Pixel);

/* Reads an extension's code and first sub-block; *Extension points at the
 * sub-block (byte 0 its length, then its data), or is NULL at the end. */
PIXKIT_API int16_t DGifGetExtension(GifFileInfo *GifFile, int16_t *ExtCode,
                                    unsigned char **Extension);

/* Reads the next sub-block of the current extension, NULL at its end. */
PIXKIT_API int16_t DGifGetExtensionNext(GifFileInfo *GifFile, unsigned char **Extension);

/* Hands back the code size and the first raw data sub-block of the image. */
PIXKIT_API int16_t DGifGetCode(GifFileInfo *GifFile, int16_t *CodeSize,
                               unsigned char **CodeBlock);

/* Hands back the next raw data sub-block of the image, NULL at its end. */
PIXKIT_API int16_t DGifGetCodeNext(GifFileInfo *GifFile, unsigned char **CodeBlock);

/* Hands back the next LZW code of the image, or -1 after the end code. */
PIXKIT_API int16_t DGifGetLZCodes(GifFileInfo *GifFile, int16_t *Code);

/* Releases the record and its maps and closes the stream. NULL gives 0. */
PIXKIT_API int16_t DGifCloseFile(GifFileInfo *GifFile);

/* ---------------------------------------------------------------- encoder */

/* Every encoder operation on a record opened for reading, or on NULL, fails
 * with ENC_ERR_NOT_FOR_WRITE (EGifCloseFile(NULL) excepted, below). */

/* Creates (TestExistance nonzero: only if absent, else ENC_ERR_OPEN and the
 * file is left alone) or truncates a file, and writes the signature. */
PIXKIT_API GifFileInfo *EGifOpenFileName(const char *FileName, int16_t TestExistance);

/* Takes a handle open for writing and writes the signature. The stream owns
 * the handle from then on: EGifCloseFile closes it, and so does a failed
 * open (ENC_ERR_OPEN, ENC_ERR_NO_MEMORY, ENC_ERR_WRITE), which leaves
 * nothing allocated. */
PIXKIT_API GifFileInfo *EGifOpenFileHandle(int16_t FileHandle);

/* Sets the version ("87a", "89a") written by the opens after the call, for
 * every stream of the process. At most three characters are copied; a
 * shorter text shortens the signature. */
PIXKIT_API void EGifSetGifVersion(const char *Version);

/* Writes the logical screen descriptor and the global map (NULL: none), of
 * which the stream keeps a copy. Once per stream (ENC_ERR_SCREEN_SET).
 * Refused with ENC_ERR_WRITE, writing nothing: a width or height outside
 * 0..65535, a colour resolution or bits per pixel outside 1..8. A failed
 * copy of the map gives ENC_ERR_NO_MEMORY, also before anything is written. */
PIXKIT_API int16_t EGifPutScreenDesc(GifFileInfo *GifFile, int32_t Width, int32_t Height,
                                     int16_t ColorRes, int16_t BackGround,
                                     int16_t BitsPerPixel, const GifColorEntry *ColorMap);

/* Writes an image descriptor with its local map (NULL: none; an earlier
 * image's copy then stays in ImageColorMap) and starts the image's data,
 * with the code size of the map in force. Interlace only sets the flag: the
 * caller gives the rows in the interlaced order. Fails with
 * ENC_ERR_IMAGE_ACTIVE after the current image refused pixels, and with
 * ENC_ERR_NO_COLORMAP (after writing the descriptor) when no map exists at
 * all. Refused with ENC_ERR_WRITE, writing nothing: a position or size
 * outside 0..65535, bits per pixel outside 1..8. An image of no pixels gets
 * its complete (empty) data at once. */
PIXKIT_API int16_t EGifPutImageDesc(GifFileInfo *GifFile, int32_t Left, int32_t Top,
                                    int32_t Width, int32_t Height, int16_t Interlace,
                                    int16_t BitsPerPixel, const GifColorEntry *ColorMap);

/* Compresses LineLen pixels (0: ImageWidth) of the current image; the last
 * pixel of the image writes the end of its data. The row is masked in place
 * to the image's code size. More pixels than the image still lacks are
 * refused whole with ENC_ERR_TOO_MANY_PIXELS (and block the next image
 * descriptor); so are pixels before any image descriptor and a negative
 * length (these block nothing). A failed write gives ENC_ERR_DISK_FULL. */
PIXKIT_API int16_t EGifPutLine(GifFileInfo *GifFile, unsigned char *Line, int32_t LineLen);

/* EGifPutLine for one pixel. */
PIXKIT_API int16_t EGifPutPixel(GifFileInfo *GifFile, unsigned char Pixel);

/* Writes a comment extension holding the text. */
PIXKIT_API int16_t EGifPutComment(GifFileInfo *GifFile, const char *Comment);

/* Writes an extension with the low 8 bits of ExtCode and ExtLen data bytes,
 * in sub-blocks of at most 255 bytes (none for ExtLen 0). A negative length,
 * or data missing for a positive one, is refused with ENC_ERR_WRITE. */
PIXKIT_API int16_t EGifPutExtension(GifFileInfo *GifFile, int16_t ExtCode, int32_t ExtLen,
                                    const void *Extension);

/* Writes ready-made image data: the first sub-block (byte 0 its length).
 * CodeSize is not used: the code-size byte went out with the descriptor. */
PIXKIT_API int16_t EGifPutCode(GifFileInfo *GifFile, int16_t CodeSize,
                               const unsigned char *CodeBlock);

/* Writes the next ready-made sub-block; NULL ends the image data. */
PIXKIT_API int16_t EGifPutCodeNext(GifFileInfo *GifFile, const unsigned char *CodeBlock);

/* Finishes the stream with the trailer, releases everything and closes the
 * handle. ENC_ERR_CLOSE when the close fails or any earlier write failed;
 * the record is released all the same. NULL gives 0 and leaves _GifError. */
PIXKIT_API int16_t EGifCloseFile(GifFileInfo *GifFile);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PIXKIT_GIF_H */
