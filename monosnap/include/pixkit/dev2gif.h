/*
 * pixkit/dev2gif.h - writing what the graphics screen shows into a GIF file.
 *
 * Library target pixkit_dev2gif (it links the GIF library, pixkit_static,
 * and the virtual PC, pixkit_pc). Usable from C and C++.
 */
#ifndef PIXKIT_DEV2GIF_H
#define PIXKIT_DEV2GIF_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the screen of one display configuration into the GIF file
 * FileName (an existing file of that name is replaced) as one image of the
 * whole screen, rows top to bottom, with a fixed global colour map. The
 * display is read as it is found: the adapter must already be in the
 * graphics mode named here; no mode is set or tested.
 *
 *   driver  display                  mode -> height         width  bits  map
 *   7       Hercules monochrome      any -> 350             720    1     black, white
 *   3       EGA                      0 -> 200, 1 -> 350     640    4     16 colours
 *   4       EGA with 64 KB           0 -> 200, 1 -> 350     640    2     black, red, green, blue
 *   5       EGA monochrome           0 -> 350               640    1     black, white
 *   9       VGA                      0 -> 200, 1 -> 350,    640    4     16 colours
 *                                    2 -> 480
 *   999     800 x 600, 16 colours    any -> 600             800    4     16 colours
 *
 * The 16 colours are those of the PC's standard palette (index 6 is
 * (170, 170, 0)). The Hercules dump reads page 0 of the Hercules memory and
 * has 350 rows, the last two from the unused ends of the first two banks.
 * The other configurations read every pixel through the video BIOS; while
 * they run, the two leftmost pixels of every row read so far show inverted
 * (their colour index exclusive-ored with 1), and after the last row they
 * are given their colours back, so a complete dump leaves the screen as it
 * was. After a failure during the rows those marks stay.
 *
 * Returns:
 *    0        the screen was written and the file closed;
 *   -1        the driver, or its mode, is not in the table: no file was
 *             created or changed;
 *    1 .. 10  the encoder's error code (ENC_ERR_* of pixkit/gif.h) of the
 *             step that failed: ENC_ERR_OPEN when the file cannot be
 *             created; ENC_ERR_NO_MEMORY when the row buffer cannot be had
 *             (no file is created or changed then); ENC_ERR_DISK_FULL when
 *             the image data could not be written (the incomplete file is
 *             closed and kept); ENC_ERR_CLOSE when the final close failed.
 * On every failure the error store (_GifError) is left at 0: the code is
 * handed over as the result. */
int16_t DumpScreen2Gif(const char *FileName, int16_t GraphDriver, int16_t GraphMode);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PIXKIT_DEV2GIF_H */
