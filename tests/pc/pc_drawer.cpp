// pc_drawer DRIVER MODE [close | wait]: enters a graphics mode, draws a
// known picture with the kernel (and, on Hercules, straight into video
// memory), writes a line of text on the console, and exits - in graphics
// mode unless "close" is given. With "wait" it then writes
// "pc_drawer: drawn, waiting for a key" to standard error and waits for a
// key (in graphics mode) before it exits. Colour index of pixel (x, y): (x / 3 + y) % colours,
// then a bar, a line and text on top, and on Hercules the byte 0xA0 at
// offset 8282 (row 5); palette entry 1 becomes (63, 0, 21).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/pc.h"

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    int driver = std::atoi(argv[1]), mode = std::atoi(argv[2]);
    if (driver == HERCMONO && registerbgidriver(Herc_driver) < 0) return 3;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) return 4;
    int colors = getmaxcolor() + 1;
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x) putpixel(x, y, (x / 3 + y) % colors);
    setrgbpalette(1, 63, 0, 21);
    setfillstyle(SOLID_FILL, 0);
    bar(10, 10, 100, 30);
    setcolor(getmaxcolor());
    line(0, getmaxy(), getmaxx(), 0);
    outtextxy(12, 12, "pixkit");
    if (driver == HERCMONO) pc_segment(PC_HERC_PAGE0)[8282] = 0xA0;
    if (argc > 3 && std::strcmp(argv[3], "close") == 0) {
        closegraph();
        gotoxy(5, 3);
        textattr(0x70);
        cputs("left graphics");
    }
    if (argc > 3 && std::strcmp(argv[3], "wait") == 0) {
        std::fputs("pc_drawer: drawn, waiting for a key\n", stderr);
        bioskey(0);
    }
    return 0;
}
