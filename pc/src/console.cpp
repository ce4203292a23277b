// The text console: the 80 x 25 text screen of the shared display.
#include <cstring>

#include "machine.h"
#include "pc/console.h"

namespace {

pc::DisplayMemory &Screen() { return pc::Machine::Get().DrawingDisplay(); }

// Blank cells are spaces that carry the attribute, so its background colour covers the cleared
// screen. The cursor goes home to 0, 0 because the shared state counts from zero.
void Fill(pc::DisplayMemory &display, uint8_t attribute) {
    for (auto &row : display.text)
        for (auto &cell : row) cell = {' ', attribute};
    display.state.cursor_x = display.state.cursor_y = 0;
}

void ScrollUp(pc::DisplayMemory &display, uint8_t attribute) {
    // Source and target overlap, hence memmove: rows 1 to 24, 3840 of the 4000 bytes, move up one
    // row. The last row still holds its old cells until the loop below blanks it.
    std::memmove(display.text[0], display.text[1], sizeof display.text - sizeof display.text[0]);
    for (auto &cell : display.text[pc::kTextRows - 1]) cell = {' ', attribute};
}

bool KnownMode(int mode) { return mode == BW40 || mode == C40 || mode == BW80 || mode == C80 || mode == MONO; }

} // namespace

extern "C" {

void gettextinfo(struct text_info *info) {
    if (!info) return;
    pc::Machine &machine = pc::Machine::Get();
    const pc::AdapterState &state = machine.display().state;
    info->winleft = 1;
    info->wintop = 1;
    info->winright = pc::kTextColumns;
    info->winbottom = pc::kTextRows;
    info->attribute = machine.console().attribute;
    info->normattr = 0x07;
    info->currmode = state.text_mode;
    info->screenheight = pc::kTextRows;
    info->screenwidth = pc::kTextColumns;
    // Stored positions run from 0, reported ones from 1: a stored column of 79 is reported as 80.
    info->curx = static_cast<unsigned char>(state.cursor_x + 1);
    info->cury = static_cast<unsigned char>(state.cursor_y + 1);
}

void textmode(int newmode) {
    pc::Machine &machine = pc::Machine::Get();
    pc::AdapterState &state = machine.DrawingDisplay().state;
    // LASTMODE must be resolved before previous_mode is overwritten below. In C80 with BW40
    // remembered, it selects BW40 and then remembers C80, so repeating it switches back and forth.
    int mode = newmode == LASTMODE ? machine.console().previous_mode : newmode;
    if (!KnownMode(mode)) mode = C80;
    machine.kernel().Close();
    machine.console().previous_mode = state.text_mode;
    state.text_mode = static_cast<uint8_t>(mode);
    machine.console().attribute = 0x07;
    Fill(machine.display(), 0x07);
    machine.Refresh(pc::Machine::Cause::ModeChange);
}

void gotoxy(int x, int y) {
    // A position off the screen is ignored and the cursor stays where it was; gotoxy(80, 25) is
    // the furthest accepted and stores 79, 24.
    if (x < 1 || x > pc::kTextColumns || y < 1 || y > pc::kTextRows) return;
    pc::AdapterState &state = Screen().state;
    state.cursor_x = static_cast<uint8_t>(x - 1);
    state.cursor_y = static_cast<uint8_t>(y - 1);
}

void textattr(int newattr) { pc::Machine::Get().console().attribute = static_cast<uint8_t>(newattr); }

// Works on local copies of the cursor and stores them once at the end. Returns the last byte
// handled, control characters included, or 0 for a null or empty string.
int cputs(const char *str) {
    pc::Machine &machine = pc::Machine::Get();
    pc::DisplayMemory &display = machine.DrawingDisplay();
    pc::AdapterState &state = display.state;
    const uint8_t attribute = machine.console().attribute;
    int last = 0;
    if (!str) return 0;
    // The cursor is kept in range even if another program left it out of
    // range in the shared file.
    int x = state.cursor_x < pc::kTextColumns ? state.cursor_x : 0;
    int y = state.cursor_y < pc::kTextRows ? state.cursor_y : 0;
    auto next_row = [&] {
        if (++y == pc::kTextRows) {
            ScrollUp(display, attribute);
            y = pc::kTextRows - 1;
        }
    };
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(str); *p; ++p) {
        last = *p;
        switch (*p) {
        // A line feed keeps the column, so text meant to start at the left edge needs "\r\n".
        case '\n': next_row(); break;
        case '\r': x = 0; break;
        case '\b':
            // Moves back without erasing, and stops at column 0 rather than going up a row.
            if (x > 0) --x;
            break;
        case '\a': break;
        default:
            display.text[y][x] = {*p, attribute};
            // Wrapping happens as soon as column 79 is filled, not at the next character, so
            // writing the bottom right cell scrolls the screen at once.
            if (++x == pc::kTextColumns) {
                x = 0;
                next_row();
            }
        }
    }
    state.cursor_x = static_cast<uint8_t>(x);
    state.cursor_y = static_cast<uint8_t>(y);
    return last;
}

void clrscr(void) {
    pc::Machine &machine = pc::Machine::Get();
    Fill(machine.DrawingDisplay(), machine.console().attribute);
}

} // extern "C"
