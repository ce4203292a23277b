// A fresh virtual PC for every test: the monitor `none`, a private shared
// display, no other PIXKIT_* setting unless the test makes one.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "display.h"
#include "machine.h"
#include "pc/graphics.h"
#include "run_program.h"

namespace pc::test {

inline constexpr const char *kVariables[] = {"PIXKIT_MONITOR", "PIXKIT_DISPLAY", "PIXKIT_ADAPTER",
                                             "PIXKIT_KEYS",    "PIXKIT_TONES",   "PIXKIT_SOUND",
                                             "PIXKIT_MEMORY",  "PIXKIT_PHOSPHOR", "PIXKIT_TERMINAL"};

class PcTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *name : kVariables) unsetenv(name);
        setenv("PIXKIT_MONITOR", "none", 1);
        setenv("PIXKIT_DISPLAY", DisplayPath().c_str(), 1);
        pc::testing::ResetMachine();
    }
    void TearDown() override { pc::testing::ResetMachine(); }

    // Sets a variable and starts the machine again so that it is read.
    void Restart(const char *name, const std::string &value) {
        setenv(name, value.c_str(), 1);
        pc::testing::ResetMachine();
    }

    std::string DisplayPath() const { return dir_.Path("display"); }

    // Enters a graphics mode (the Hercules driver registered first); a
    // negative driver is the shipped SVGA256 user driver.
    void EnterMode(int driver, int mode) {
        if (driver == HERCMONO) {
            ASSERT_EQ(registerbgidriver(Herc_driver), HERCMONO);
        }
        if (driver < 0) driver = installuserdriver("SVGA256", nullptr);
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }
    DisplayMemory &Display() { return Machine::Get().display(); }

    pixkit::test::ScratchDir dir_;
};

// The colour index at screen pixel (x, y) of the current mode, read from the
// display memory by the adapter's layout (not through the kernel).
inline unsigned ScreenPixel(DisplayMemory &display, int x, int y) {
    const AdapterState &state = display.state;
    if (state.memory == Memory::Hercules)
        return display.hercules[HerculesRowOffset(y) + static_cast<unsigned>(x / 8)] >> (7 - x % 8) & 1;
    return display.linear[static_cast<std::size_t>(y) * static_cast<std::size_t>(state.width) +
                          static_cast<std::size_t>(x)];
}

} // namespace pc::test
