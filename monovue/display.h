// The display phase: graphics mode, the view of the buffer on the 720 x 348
// screen, drawing into the Hercules memory, and the display loop.
#pragma once

#include <pixkit/gif.h>

#include <cstdint>

#include "mapping.h"
#include "monovue.h"

// Screen geometry: last column and row; half of each is the pan step.
constexpr int32_t XMAX = 719;
constexpr int32_t YMAX = 347;

// Where the image stands on the screen. The positions are 32-bit, since an
// image column can pass 32767 (a screen may be up to 65535 pixels wide).
struct ViewState {
    int32_t PanX = 0, PanY = 0;       // first image column and row shown
    int32_t OriginX = 0, OriginY = 0; // screen column and row of the image area
};

enum class ViewChange { Initial, ZoomIn, ZoomOut, Pan };

// Registers the linked Hercules driver and enters its 720 x 348 mode; ends
// the program with status 253 when either fails.
void InitHercGraphics();

// Places a W x H image for the current ZoomFactor (already doubled or
// halved for the zoom kinds); dx, dy are pan amounts in screen pixels.
void ComputeView(ViewState &view, ViewChange kind, int32_t dx, int32_t dy, int32_t W, int32_t H);

// Clears the page and draws the visible part of the buffer; a space bar
// typed meanwhile stops it, any other key typed meanwhile is dropped.
void DrawScreen(const ScreenBuffer &screen, DitherBuffer *dither, const ViewState &view);

// The whole display phase; returns in text mode after Escape.
void DisplayScreen(const ScreenBuffer &screen, GifFileInfo *gif);
