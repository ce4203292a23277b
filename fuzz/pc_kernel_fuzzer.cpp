// The graphics kernel driven by arbitrary calls: byte 0 picks a mode, then
// each 9 bytes are one call (an operation byte, four 16-bit arguments, low
// byte first). Whatever the arguments, nothing may be written outside the
// mode's memory: the fuzzer checks guard bytes around it after every input.
// The bytes after a 0xFF operation byte are also read as a driver
// description and as a key script.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "display.h"
#include "graphics/driver_file.h"
#include "keyscript.h"
#include "machine.h"
#include "pc/graphics.h"

namespace {

struct Mode {
    int driver, mode;
};
constexpr Mode kModes[] = {{HERCMONO, 0}, {VGA, VGAHI}, {IBM8514, IBM8514LO}, {CGA, CGAC1}, {EGA64, EGA64HI}};
constexpr uint8_t kGuard = 0x5A;

// The fuzzer's own display in a folder of its own, both removed as soon as
// the machine has taken the display (the mapping outlives the name), so
// that nothing is left behind however the fuzzer ends.
void Prepare() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    const char *temporary = std::getenv("TMPDIR");
    std::string folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/pixkit-fuzz-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    setenv("PIXKIT_DISPLAY", (folder + "/display").c_str(), 1);
    setenv("PIXKIT_MONITOR", "none", 1);
    unsetenv("PIXKIT_KEYS");
    unsetenv("PIXKIT_ADAPTER");
    pc::Machine::Get().DrawingDisplay();
    unlink((folder + "/display").c_str());
    rmdir(folder.c_str());
}

std::size_t ScreenBytes() {
    return static_cast<std::size_t>(getmaxx() + 1) * static_cast<std::size_t>(getmaxy() + 1);
}

void SetGuards(pc::DisplayMemory &d) {
    std::memset(d.linear + ScreenBytes(), kGuard, 4096);
    if (d.state.memory == pc::Memory::Hercules) {
        std::memset(d.hercules + pc::kHerculesPageBytes, kGuard, pc::kHerculesPageBytes);
        for (int bank = 0; bank < 4; ++bank) std::memset(d.hercules + bank * 8192 + 87 * 90, kGuard, 8192 - 87 * 90);
    }
}

void CheckGuards(pc::DisplayMemory &d) {
    for (std::size_t i = 0; i < 4096; ++i)
        if (d.linear[ScreenBytes() + i] != kGuard) std::abort();
    if (d.state.memory != pc::Memory::Hercules) return;
    for (std::size_t i = 0; i < pc::kHerculesPageBytes; ++i)
        if (d.hercules[pc::kHerculesPageBytes + i] != kGuard) std::abort();
    for (int bank = 0; bank < 4; ++bank)
        for (int i = 87 * 90; i < 8192; ++i)
            if (d.hercules[bank * 8192 + i] != kGuard) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Prepare();
    if (size < 1) return 0;
    const Mode &mode = kModes[data[0] % (sizeof kModes / sizeof kModes[0])];
    int driver = mode.driver, graph_mode = mode.mode;
    initgraph(&driver, &graph_mode, "");
    if (graphresult() != grOk) std::abort();
    pc::DisplayMemory &display = pc::Machine::Get().display();
    SetGuards(display);
    std::vector<unsigned char> image(4 + 64 * 64, 0);
    std::size_t i = 1;
    for (; i + 9 <= size; i += 9) {
        const uint8_t op = data[i];
        if (op == 0xFF) break;
        auto arg = [&](int n) { return static_cast<int16_t>(data[i + 1 + 2 * n] | data[i + 2 + 2 * n] << 8); };
        const int a = arg(0), b = arg(1), c = arg(2), e = arg(3);
        switch (op % 12) {
        case 0: putpixel(a, b, c); break;
        case 1: line(a, b, c, e); break;
        case 2: bar(a, b, c, e); break;
        case 3: setviewport(a & 0x7FF, b & 0x7FF, c & 0x7FF, e & 0x7FF, op & 0x10); break;
        case 4: clearviewport(); break;
        case 5: outtextxy(a, b, "Fuzz 0123 ~"); break;
        case 6: { // an image of at most 64 x 64 from the screen, put back elsewhere
            int w = (c & 63), h = (e & 63);
            getimage(a, b, a + w, b + h, image.data());
            putimage(b, a, image.data(), op >> 4);
            break;
        }
        case 7: setwritemode(op >> 4 & 1); break;
        case 8: setfillstyle(op >> 4 & 1, a); break;
        case 9: setcolor(a); break;
        case 10: getpixel(a, b); break;
        case 11: setrgbpalette(a & 0x1FF, b, c, e); break;
        }
    }
    CheckGuards(display);
    graphresult();
    if (i < size) {
        std::string_view rest(reinterpret_cast<const char *>(data + i + 1), size - i - 1);
        pc::DriverDescription description;
        std::string message;
        pc::ParseDriverDescription(rest, "fuzz", &description, &message);
        std::string bad;
        pc::ParseKeyScript(rest, &bad);
    }
    return 0;
}
