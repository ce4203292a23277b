/*
 * pc/pc.h - every service of the virtual PC in one include.
 */
#ifndef PC_PC_H
#define PC_PC_H

#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/monitor.h"
#include "pc/runtime.h"
#include "pc/speaker.h"
#include "pc/video.h"

#endif /* PC_PC_H */
