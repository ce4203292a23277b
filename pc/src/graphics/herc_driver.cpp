// The Hercules driver image that programs link and register.
#include "pc/graphics.h"

extern "C" const char Herc_driver[] =
    "pixkit-bgi 1\n"
    "device HERCMONO\n"
    "mode 0 720 348 2\n";
