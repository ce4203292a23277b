/*
 * pc/graphics.h - the graphics kernel: drivers, modes, drawing, images, text.
 *
 * A kernel in the style of the classic PC graphics interface, under its
 * function names and numbers, drawing into the shared display. Coordinates
 * are pixels, x to the right and y downwards, relative to the current
 * viewport's top-left corner. Every drawing operation is clipped to the
 * screen, and to the viewport when the viewport's clip flag is set; nothing
 * is ever written outside the display's memory.
 *
 * Drivers. The standard drivers are built in, with their standard modes:
 *
 *   driver      modes (number: width x height, colours)
 *   CGA 1       0-3: 320x200 4;  4 (CGAHI): 640x200 2
 *   MCGA 2      0-3: 320x200 4;  4: 640x200 2;  5 (MCGAHI): 640x480 2
 *   EGA 3       0: 640x200 16;   1 (EGAHI): 640x350 16
 *   EGA64 4     0: 640x200 16;   1 (EGA64HI): 640x350 4
 *   EGAMONO 5   3 (EGAMONOHI): 640x350 2;  0: the same mode
 *   IBM8514 6   0: 640x480 256;  1 (IBM8514HI): 1024x768 256
 *   HERCMONO 7  0 (HERCMONOHI): 720x348 2, drawn into Hercules page 0
 *   ATT400 8    0-3: 320x200 4;  4: 640x200 2;  5 (ATT400HI): 640x400 2
 *   VGA 9       0: 640x200 16;   1: 640x350 16;  2 (VGAHI): 640x480 16
 *   PC3270 10   0 (PC3270HI): 720x350 2
 *
 * Every mode but the Hercules one draws into the display's linear frame
 * buffer, one byte (a colour index) per pixel, row after row.
 *
 * User drivers come from description files: a driver installed with
 * installuserdriver(name, ...) is loaded from the file <name>.bgi (name
 * matched without regard to case) in the directory given to initgraph, else
 * in the kernel's own driver directory (share/pixkit/drivers beside the
 * programs' bin directory; the source tree's drivers/ for uninstalled
 * builds). pixkit ships SVGA256 (256 colours; modes 0 320x200, 1 640x400,
 * 2 640x480, 3 800x600, 4 1024x768) and SVGA16 (16 colours; modes 0 800x600,
 * 1 1024x768). A description is text, one statement a line, '#' to the end
 * of a line a comment:
 *
 *   pixkit-bgi 1                 the format and its version, first
 *   device SVGA256               the device's name (1 to 32 letters, digits, _)
 *   mode 0 320 200 256           mode number (0..99), width (1..1600),
 *                                height (1..1200), colours (2, 4, 16 or 256)
 *
 * with one or more mode lines, each number once. A missing file gives
 * grFileNotFound, a malformed one grInvalidDriver (with a message naming the
 * file and line on stderr), a mode it does not list grInvalidMode.
 *
 * Results. Operations that can fail leave a result code for graphresult;
 * the error codes are negative. A failed operation changes nothing else.
 * Drawing while the adapter is not in graphics mode does nothing and leaves
 * grNoInitGraph.
 *
 * The adapter (PIXKIT_ADAPTER, default vga) decides what automatic
 * detection finds; with "none" detection finds nothing and every initgraph
 * fails with grNotDetected. Any driver named to initgraph works whatever is
 * detected.
 *
 * Images (getimage, putimage, imagesize) are, in every mode, a 4-byte
 * header - width - 1 and height - 1, 16 bits each, low byte first - then
 * one byte per pixel (the colour index), row after row.
 *
 * Text is drawn in an 8 x 8 bitmap font: every character is an 8 x 8 cell,
 * its set pixels drawn in the current colour, the others left as they are.
 *
 * Usable from C and C++.
 */
#ifndef PC_GRAPHICS_H
#define PC_GRAPHICS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Driver numbers. */
enum {
    DETECT = 0, /* automatic detection */
    CGA = 1,
    MCGA = 2,
    EGA = 3,
    EGA64 = 4,
    EGAMONO = 5,
    IBM8514 = 6,
    HERCMONO = 7,
    ATT400 = 8,
    VGA = 9,
    PC3270 = 10
    /* installuserdriver hands out 11 and up */
};

/* Mode numbers (per driver; see the table above). */
enum {
    CGAC0 = 0, CGAC1 = 1, CGAC2 = 2, CGAC3 = 3, CGAHI = 4,
    MCGAC0 = 0, MCGAC1 = 1, MCGAC2 = 2, MCGAC3 = 3, MCGAMED = 4, MCGAHI = 5,
    EGALO = 0, EGAHI = 1,
    EGA64LO = 0, EGA64HI = 1,
    EGAMONOHI = 3,
    IBM8514LO = 0, IBM8514HI = 1,
    HERCMONOHI = 0,
    ATT400C0 = 0, ATT400C1 = 1, ATT400C2 = 2, ATT400C3 = 3, ATT400MED = 4, ATT400HI = 5,
    VGALO = 0, VGAMED = 1, VGAHI = 2,
    PC3270HI = 0
};

/* Result codes of graphresult. */
enum {
    grOk = 0,
    grNoInitGraph = -1,    /* not in graphics mode */
    grNotDetected = -2,    /* no graphics hardware */
    grFileNotFound = -3,   /* driver description file not found */
    grInvalidDriver = -4,  /* unknown driver number, bad description or image */
    grNoLoadMem = -5,
    grNoScanMem = -6,
    grNoFloodMem = -7,
    grFontNotFound = -8,
    grNoFontMem = -9,
    grInvalidMode = -10,   /* the driver has no such mode */
    grError = -11,         /* bad argument; user driver table full */
    grIOerror = -12,       /* the description file could not be read */
    grInvalidFont = -13,
    grInvalidFontNum = -14,
    grInvalidVersion = -18 /* description of an unknown format version */
};

/* Write modes (setwritemode for lines; putimage's op). */
enum {
    COPY_PUT = 0, /* the colour replaces the pixel */
    XOR_PUT = 1,  /* exclusive or with the pixel */
    OR_PUT = 2,   /* putimage only */
    AND_PUT = 3,  /* putimage only */
    NOT_PUT = 4   /* putimage only: the inverted image replaces the pixels */
};

/* Fill patterns (setfillstyle). */
enum {
    EMPTY_FILL = 0, /* fill with colour 0 */
    SOLID_FILL = 1  /* fill with the fill colour */
};

/* ------------------------------------------------------------- drivers */

/* The Hercules driver image, linked into the program: hand it to
 * registerbgidriver before initgraph(HERCMONO, HERCMONOHI, ""). */
extern const char Herc_driver[];

/* Registers a driver image linked into the program (a NUL-terminated
 * description in the format above; Herc_driver is one). An image of a
 * standard device (device HERCMONO, VGA, ...) makes that built-in driver
 * ready; any other device name becomes a user driver that needs no file.
 * Returns the driver number, or grInvalidDriver (negative; also left for
 * graphresult) for NULL or a malformed image. */
int registerbgidriver(const void *driver);

/* Adds a user driver named `name` (1 to 32 characters, no path; loaded from
 * <name>.bgi at initgraph) with an optional detection callback. During
 * automatic detection the callbacks of the installed drivers are asked in
 * the order of installation; the first that returns a mode of 0 or more
 * wins, and its driver is run in that mode. Installing a name again (without
 * regard to case) replaces its callback and gives the same number. Returns
 * the driver number (11 and up), or grError when the name is unusable or the
 * table (10 user drivers) is full. */
int installuserdriver(const char *name, int (*detect)(void));

/* Automatic detection: the installed user drivers' callbacks first, then
 * the adapter. Stores the driver number and its best mode (VGA: VGAHI,
 * HERCMONO: HERCMONOHI, ...); with no graphics hardware *graphdriver becomes
 * grNotDetected, as does graphresult. */
void detectgraph(int *graphdriver, int *graphmode);

/* Enters graphics mode. *graphdriver is DETECT (automatic detection: the
 * detected driver and mode, *graphmode is ignored), a standard driver number
 * or an installed user driver's. `pathtodriver` (NULL or "" for none) is the
 * first directory searched for a user driver's description. On success
 * *graphdriver and *graphmode hold the driver and mode in use, the screen is
 * cleared to colour 0, the palette is the mode's default one, the viewport
 * is the whole screen with clipping, the colour and fill colour are
 * getmaxcolor(), the fill pattern solid, the write mode COPY_PUT and
 * graphresult grOk. On failure *graphdriver becomes the (negative) result
 * code, graphresult gives it and the adapter stays as it was. */
void initgraph(int *graphdriver, int *graphmode, const char *pathtodriver);

/* The result of the last operation that reported one, then grOk: the code
 * is reset by reading it. */
int graphresult(void);

/* A short English text for a result code. */
const char *grapherrormsg(int errorcode);

/* Leaves graphics mode: the adapter returns to 80 x 25 text mode (blank
 * screen, cursor at the top left, as after a mode switch). Both graphics
 * memories, the last mode's geometry and its palette are kept, so the last
 * picture can still be read. Does nothing in text mode. */
void closegraph(void);

/* --------------------------------------------------------------- queries */

int getmaxx(void);     /* last column of the screen: width - 1 */
int getmaxy(void);     /* last row of the screen: height - 1 */
int getmaxcolor(void); /* highest colour index: colours - 1 */
/* getmaxx, getmaxy and getmaxcolor give -1 outside graphics mode. */

/* The colour index of the pixel at (x, y) in the viewport; 0 outside the
 * screen or the clipping viewport. */
unsigned getpixel(int x, int y);

/* -------------------------------------------------------------- settings */

/* Sets palette entry `colornum` (0..255) to 6-bit red, green and blue
 * (each masked to 0..63). A number outside 0..255 leaves grError. */
void setrgbpalette(int colornum, int red, int green, int blue);

/* The viewport: screen rectangle (left, top) to (right, bottom), corners
 * included, that later coordinates are relative to; `clip` non-zero clips
 * drawing to it. A rectangle not within the screen, or with right < left
 * or bottom < top, leaves grError and changes nothing. */
void setviewport(int left, int top, int right, int bottom, int clip);

void setcolor(int color);                /* drawing colour, masked to the mode */
void setwritemode(int mode);             /* for line: COPY_PUT or XOR_PUT; others leave grError */
void setfillstyle(int pattern, int color); /* EMPTY_FILL or SOLID_FILL; others leave grError */

/* --------------------------------------------------------------- drawing */

/* The whole screen (the whole 32 KiB page, for Hercules) becomes colour 0;
 * the viewport is kept. */
void cleardevice(void);

/* The viewport's rectangle becomes colour 0. */
void clearviewport(void);

/* Fills the rectangle (left, top)..(right, bottom), corners included (the
 * corners may be given in either order), with the fill pattern and colour;
 * no outline. The write mode does not apply. */
void bar(int left, int top, int right, int bottom);

/* A one-pixel line from (x1, y1) to (x2, y2), both ends included, in the
 * drawing colour and write mode (XOR_PUT: drawing the same line twice
 * restores the pixels under it). */
void line(int x1, int y1, int x2, int y2);

/* Sets one pixel to `color` (masked to the mode); the write mode does not
 * apply. Costs no system call and no lock. */
void putpixel(int x, int y, int color);

/* --------------------------------------------------------------- images */

/* Bytes needed to save the rectangle (left, top)..(right, bottom): 4 +
 * width * height. 0 (and grError) for a rectangle wider or taller than
 * 65536 pixels, or one whose count does not fit an unsigned. */
unsigned imagesize(int left, int top, int right, int bottom);

/* Saves the rectangle (left, top)..(right, bottom) into `bitmap` (which has
 * imagesize(...) bytes): the header, then the pixels; pixels outside the
 * screen read as 0. Not clipped to the viewport. A rectangle that
 * imagesize refuses leaves grError and nothing is written. */
void getimage(int left, int top, int right, int bottom, void *bitmap);

/* Draws a saved image with its top-left corner at (left, top), combining
 * each pixel by `op` (COPY_PUT, XOR_PUT, OR_PUT, AND_PUT, NOT_PUT; others
 * leave grError), clipped. The image's colours are masked to the mode.
 * Costs no system call and no lock. */
void putimage(int left, int top, const void *bitmap, int op);

/* ---------------------------------------------------------------- text */

/* Draws `textstring` with the top-left of its first character at (x, y),
 * in the drawing colour. */
void outtextxy(int x, int y, const char *textstring);

int textwidth(const char *textstring);  /* 8 per character */
int textheight(const char *textstring); /* 8 */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PC_GRAPHICS_H */
