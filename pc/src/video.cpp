// The display memory segments and the video BIOS pixel services.
#include "machine.h"
#include "pc/video.h"

namespace {

// The pixel at (x, y) of the adapter's current (or last) graphics mode:
// its byte and bit, or nothing off the screen.
struct PixelPlace {
    uint8_t *byte = nullptr;
    int shift = 0;     // Hercules: the pixel's bit
    bool one_bit = false;
    uint8_t mask = 0;  // colours - 1
};

// The byte pointer stays null when there is no graphics memory or the point is off the screen, so
// callers must test it before use. As x and y are unsigned, a negative coordinate arrives as a
// large number and fails the same range test.
PixelPlace Locate(pc::DisplayMemory &display, unsigned x, unsigned y) {
    PixelPlace place;
    pc::Geometry g = pc::CheckedGeometry(display.state);
    if (g.memory == pc::Memory::None || x >= static_cast<unsigned>(g.width) || y >= static_cast<unsigned>(g.height))
        return place;
    // For a power of two this keeps just the bits a pixel can hold: 16 colours give 15, 2 give 1.
    place.mask = static_cast<uint8_t>(g.colors - 1);
    if (g.memory == pc::Memory::Hercules) {
        place.byte = display.hercules + pc::HerculesRowOffset(static_cast<int>(y)) + x / 8;
        // The leftmost pixel is the top bit: x = 10 lies in byte 1 at shift 5.
        place.shift = 7 - static_cast<int>(x % 8);
        place.one_bit = true;
    } else {
        place.byte = display.linear + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + x;
    }
    return place;
}

} // namespace

extern "C" {

unsigned char *pc_segment(unsigned segment) {
    pc::DisplayMemory &display = pc::Machine::Get().display();
    if (segment == PC_HERC_PAGE0) return display.hercules;
    if (segment == PC_HERC_PAGE1) return display.hercules + pc::kHerculesPageBytes;
    return nullptr;
}

// Works on a copy of the registers, so in and out may be the same union. Carry starts set and is
// cleared for the two pixel services, so a caller can tell an interrupt that was not served.
int int86(int intno, union REGS *in, union REGS *out) {
    if (!in || !out) return 0;
    union REGS regs = *in;
    regs.x.cflag = 1;
    if (intno == 0x10 && (regs.h.ah == 0x0D || regs.h.ah == 0x0C)) {
        pc::DisplayMemory &display = pc::Machine::Get().display();
        PixelPlace place = Locate(display, regs.x.cx, regs.x.dx);
        if (regs.h.ah == 0x0D) {
            uint8_t value = 0;
            if (place.byte) value = place.one_bit ? static_cast<uint8_t>(*place.byte >> place.shift & 1) : *place.byte;
            regs.h.al = value;
        } else if (place.byte) {
            // Bit 7 of AL selects exclusive or and is not part of the colour: AL 0x83 in 16
            // colours flips the pixel's two lowest bits.
            bool exclusive = regs.h.al & 0x80;
            uint8_t color = static_cast<uint8_t>(regs.h.al & 0x7F & place.mask);
            if (place.one_bit) {
                uint8_t bit = static_cast<uint8_t>(color << place.shift);
                *place.byte = static_cast<uint8_t>(exclusive ? *place.byte ^ bit
                                                             : (*place.byte & ~(1u << place.shift)) | bit);
            } else {
                *place.byte = static_cast<uint8_t>(exclusive ? *place.byte ^ color : color);
            }
        }
        // Reached for a point off the screen too: a read there gives 0 and a write changes
        // nothing.
        regs.x.cflag = 0;
    }
    *out = regs;
    return out->x.ax;
}

} // extern "C"
