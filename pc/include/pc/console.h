/*
 * pc/console.h - the text console: the 80 x 25 text screen of the adapter.
 *
 * Each cell holds a character and an attribute as on the PC: low nibble the
 * foreground colour, bits 4-6 the background, bit 7 blink; 0x07 is normal,
 * 0x70 reverse video, 0x90 blinking blue on black... Rows and columns are
 * counted from 1: (1, 1) is the top left, (80, 25) the bottom right. The
 * screen lives in the shared display, so `pcscreen --text` shows it.
 *
 * The console writes into the text screen whatever the adapter's mode; the
 * monitor shows it while the adapter is in text mode.
 *
 * Usable from C and C++.
 */
#ifndef PC_CONSOLE_H
#define PC_CONSOLE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Text modes (textmode, text_info.currmode). Every mode is shown as an 80 x
 * 25 screen; the number is remembered. */
enum {
    LASTMODE = -1, /* textmode: the mode before the last textmode call */
    BW40 = 0,
    C40 = 1,
    BW80 = 2,
    C80 = 3,       /* the initial mode */
    MONO = 7
};

/* The console's state, as gettextinfo reports it. */
struct text_info {
    unsigned char winleft;      /* text window: 1 */
    unsigned char wintop;       /* 1 */
    unsigned char winright;     /* 80 */
    unsigned char winbottom;    /* 25 */
    unsigned char attribute;    /* attribute for text written from now on */
    unsigned char normattr;     /* the normal attribute, 0x07 */
    unsigned char currmode;     /* current text mode (C80, ...) */
    unsigned char screenheight; /* 25 */
    unsigned char screenwidth;  /* 80 */
    unsigned char curx;         /* cursor column, 1..80 */
    unsigned char cury;         /* cursor row, 1..25 */
};

/* Fills *info with the console's state. */
void gettextinfo(struct text_info *info);

/* Switches the adapter to text mode `newmode` (BW40, C40, BW80, C80, MONO,
 * or LASTMODE for the mode before the last switch); graphics mode is left
 * as by closegraph. The screen is cleared with the normal attribute, the
 * attribute becomes normal and the cursor goes to (1, 1). An unknown mode
 * number is taken as C80. */
void textmode(int newmode);

/* Moves the cursor to column x, row y; a position off the screen is
 * ignored. */
void gotoxy(int x, int y);

/* The attribute for the text that cputs writes from now on (low 8 bits). */
void textattr(int newattr);

/* Writes a string at the cursor with the current attribute, moving the
 * cursor. '\n' moves down a row (same column), '\r' to column 1, '\b' one
 * column left, '\a' is ignored; any other byte is stored as a character.
 * Past column 80 the text goes on at column 1 of the next row; past row 25
 * the screen scrolls up one row. Returns the last byte written (0 for an
 * empty string). */
int cputs(const char *str);

/* Clears the screen with the current attribute; cursor to (1, 1). */
void clrscr(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PC_CONSOLE_H */
