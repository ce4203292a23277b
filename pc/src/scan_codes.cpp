/*
 * Builds a table of scan codes for printable characters at compile time and answers two kinds of
 * lookup from it. A character is looked up directly; a name is tried against the fixed list, then
 * as a function key, then as a Ctrl combination, which takes its scan code from the same table.
 * Both give the packed event or nullopt, and no state changes between calls.
 */
#include "scan_codes.h"

#include <array>
#include <cctype>
#include <utility>

namespace pc {
namespace {

// Event(0x1C, 13) gives 0x1C0D. The character must stay below 256, or it would spill into the scan
// code.
constexpr uint16_t Event(unsigned scan, unsigned character) {
    return static_cast<uint16_t>(scan << 8 | character);
}

// Scan codes of the printable characters 32..126 (US layout; shifted
// characters share their key's code).
constexpr std::array<uint8_t, 95> kCharacterScan = [] {
    std::array<uint8_t, 95> scan{};
    // Takes only characters 32 to 126; 'A' (65) lands at index 33. The calls below fill all 95
    // entries.
    auto set = [&](char c, uint8_t code) { scan[static_cast<unsigned char>(c) - 32] = code; };
    set(' ', 0x39);
    // In keyboard order, with 0 last: '1' and '!' get 0x02, '0' and ')' get 0x0B.
    const char *digits = "1234567890", *shifted = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i) {
        set(digits[i], static_cast<uint8_t>(0x02 + i));
        set(shifted[i], static_cast<uint8_t>(0x02 + i));
    }
    const char *rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Codes run on along each letter row, so 'q' is 0x10 and 'p', nine keys later, 0x19.
    const uint8_t starts[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; rows[r][i]; ++i) {
            set(rows[r][i], static_cast<uint8_t>(starts[r] + i));
            set(static_cast<char>(rows[r][i] - 'a' + 'A'), static_cast<uint8_t>(starts[r] + i));
        }
    const std::pair<const char *, uint8_t> punctuation[] = {
        {"-_", 0x0C}, {"=+", 0x0D}, {"[{", 0x1A}, {"]}", 0x1B}, {";:", 0x27}, {"'\"", 0x28},
        {"`~", 0x29}, {"\\|", 0x2B}, {",<", 0x33}, {".>", 0x34}, {"/?", 0x35}};
    for (const auto &[pair, code] : punctuation) {
        set(pair[0], code);
        set(pair[1], code);
    }
    return scan;
}();

struct NamedKey {
    std::string_view name;
    uint16_t event;
};
constexpr NamedKey kNamedKeys[] = {
    {"esc", Event(0x01, 27)},  {"enter", Event(0x1C, 13)}, {"space", Event(0x39, 32)},
    {"bs", Event(0x0E, 8)},    {"tab", Event(0x0F, 9)},    {"left", Event(75, 0)},
    {"right", Event(77, 0)},   {"up", Event(72, 0)},       {"down", Event(80, 0)},
    {"home", Event(71, 0)},    {"end", Event(79, 0)},      {"pgup", Event(73, 0)},
    {"pgdn", Event(81, 0)},    {"ins", Event(82, 0)},      {"del", Event(83, 0)},
};

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for negative char values other than EOF.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::optional<uint16_t> EventForCharacter(unsigned char character) {
    // Keeps the table index in range. 'A' gives 0x1E41 and 'a' 0x1E61: same key, different
    // character.
    if (character < 32 || character > 126) return std::nullopt;
    return Event(kCharacterScan[character - 32], character);
}

std::optional<uint16_t> EventForName(std::string_view name) {
    for (const auto &key : kNamedKeys)
        if (EqualNoCase(name, key.name)) return key.event;
    if ((name.size() == 2 || name.size() == 3) && (name[0] == 'f' || name[0] == 'F')) {
        int number = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + (c - '0');
        }
        // Refuses a leading zero, so "f01" is unknown. F1 is 59, giving 0x3B00, and F10 is 68,
        // giving 0x4400.
        if (name[1] != '0' && number >= 1 && number <= 10) return Event(58 + static_cast<unsigned>(number), 0);
        return std::nullopt;
    }
    if (name.size() == 6 && EqualNoCase(name.substr(0, 5), "ctrl-")) {
        char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[5])));
        if (letter < 'a' || letter > 'z') return std::nullopt;
        // The letter's own key with its place in the alphabet as character: ctrl-c gives 0x2E03.
        return Event(kCharacterScan[static_cast<unsigned char>(letter) - 32],
                     static_cast<unsigned>(letter - 'a' + 1));
    }
    return std::nullopt;
}

} // namespace pc
