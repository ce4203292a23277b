// The graphics kernel's C entry points (pc/graphics.h).
#include <cstring>

#include "../machine.h"
#include "pc/graphics.h"

namespace {

// The entry points that go through here reach the one kernel owned by the machine that
// Machine::Get returns, so they share its mode, colours, viewport and result code.
pc::Kernel &TheKernel() { return pc::Machine::Get().kernel(); }

// The kernel if graphics mode is on; nullptr (and grNoInitGraph) if not.
pc::Kernel *Drawing() {
    // A caller has to test the pointer before drawing. The null return has already stored
    // grNoInitGraph, so the caller needs to add no error of its own.
    pc::Kernel &kernel = TheKernel();
    if (kernel.active()) return &kernel;
    kernel.SetResult(grNoInitGraph);
    return nullptr;
}

} // namespace

extern "C" {

// Returns a driver number to pass to initgraph, or a negative gr code that is also kept as the
// result.
int registerbgidriver(const void *driver) { return TheKernel().RegisterImage(driver); }

int installuserdriver(const char *name, int (*detect)(void)) { return TheKernel().InstallUserDriver(name, detect); }

// Either pointer may be null; the kernel stores just the values that have somewhere to go.
void detectgraph(int *graphdriver, int *graphmode) { TheKernel().Detect(graphdriver, graphmode); }

void initgraph(int *graphdriver, int *graphmode, const char *pathtodriver) {
    pc::Machine &machine = pc::Machine::Get();
    // Claiming the display comes before Init, because Init clears the drawing memory and rewrites
    // the palette.
    machine.DrawingDisplay(); // the program's own from now on
    machine.kernel().Init(graphdriver, graphmode, pathtodriver);
    // The refresh follows Init whether it succeeded or not; a failed Init leaves the kernel's mode
    // as it was.
    machine.Refresh(pc::Machine::Cause::ModeChange);
}

int graphresult(void) { return TheKernel().TakeResult(); }

const char *grapherrormsg(int errorcode) {
    // The texts are string literals, so a caller may keep the pointer but must not free it. Codes
    // without a case share the default text.
    switch (errorcode) {
    case grOk: return "no error";
    case grNoInitGraph: return "not in graphics mode";
    case grNotDetected: return "no graphics adapter found";
    case grFileNotFound: return "driver description file not found";
    case grInvalidDriver: return "unknown driver or bad driver description";
    case grNoLoadMem: return "no memory to load the driver";
    case grNoScanMem: return "no memory for scan filling";
    case grNoFloodMem: return "no memory for flood filling";
    case grFontNotFound: return "font file not found";
    case grNoFontMem: return "no memory to load the font";
    case grInvalidMode: return "the driver has no such mode";
    case grError: return "bad graphics request";
    case grIOerror: return "driver description could not be read";
    case grInvalidFont: return "bad font file";
    case grInvalidFontNum: return "unknown font number";
    case grInvalidVersion: return "driver description of an unknown version";
    default: return "unknown graphics result";
    }
}

void closegraph(void) {
    pc::Machine &machine = pc::Machine::Get();
    // Closing twice, or before initgraph, changes nothing and asks for no refresh.
    if (!machine.kernel().active()) return;
    machine.kernel().Close();
    machine.Refresh(pc::Machine::Cause::ModeChange);
}

int getmaxx(void) { return TheKernel().MaxX(); }
int getmaxy(void) { return TheKernel().MaxY(); }
int getmaxcolor(void) { return TheKernel().MaxColor(); }

unsigned getpixel(int x, int y) {
    pc::Kernel *kernel = Drawing();
    // A 0 can mean colour 0, a point outside the clip rectangle or no graphics mode; just the last
    // of these sets grNoInitGraph.
    return kernel ? kernel->GetPixel(x, y) : 0;
}

void setrgbpalette(int colornum, int red, int green, int blue) {
    // The palette can be set without graphics mode, so this call claims the display itself instead
    // of relying on initgraph. A later initgraph loads the default palette over it.
    pc::Machine::Get().DrawingDisplay();
    TheKernel().SetPalette(colornum, red, green, blue);
}

void setviewport(int left, int top, int right, int bottom, int clip) {
    TheKernel().SetViewport(left, top, right, bottom, clip);
}

void setcolor(int color) { TheKernel().SetColor(color); }
void setwritemode(int mode) { TheKernel().SetWriteMode(mode); }
void setfillstyle(int pattern, int color) { TheKernel().SetFillStyle(pattern, color); }

void cleardevice(void) { TheKernel().ClearDevice(); }
void clearviewport(void) { TheKernel().ClearViewport(); }
void bar(int left, int top, int right, int bottom) { TheKernel().Bar(left, top, right, bottom); }
void line(int x1, int y1, int x2, int y2) { TheKernel().Line(x1, y1, x2, y2); }

void putpixel(int x, int y, int color) {
    // The hot path: a machine that is running, then straight to the kernel.
    pc::Machine *machine = pc::Machine::IfRunning();
    // Get is the fallback for a program that plots before anything else has set the machine going.
    if (!machine) machine = &pc::Machine::Get();
    pc::Kernel &kernel = machine->kernel();
    // The same test as Drawing makes, repeated on the machine already in hand to save a second
    // lookup for a pixel.
    if (!kernel.active()) {
        kernel.SetResult(grNoInitGraph);
        return;
    }
    kernel.PutPixel(x, y, color);
}

unsigned imagesize(int left, int top, int right, int bottom) {
    return TheKernel().ImageSize(left, top, right, bottom);
}

void getimage(int left, int top, int right, int bottom, void *bitmap) {
    TheKernel().GetImage(left, top, right, bottom, bitmap);
}

void putimage(int left, int top, const void *bitmap, int op) { TheKernel().PutImage(left, top, bitmap, op); }

void outtextxy(int x, int y, const char *textstring) { TheKernel().OutText(x, y, textstring); }

int textwidth(const char *textstring) {
    if (!textstring) return 0;
    std::size_t length = std::strlen(textstring);
    // The cap is tested before multiplying: 0x7FFFFFF letters give 0x7FFFFFF8, the largest
    // multiple of 8 an int holds. Three letters give 24.
    return length > 0x7FFFFFF ? 0x7FFFFFF8 : static_cast<int>(length) * 8;
}

int textheight(const char * /*textstring*/) { return 8; }

} // extern "C"
