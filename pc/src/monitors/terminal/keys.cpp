#include "keys.h"

#include <vector>

#include "../../scan_codes.h"
#include "cp437.h"

namespace pc {
namespace {

constexpr uint16_t Event(unsigned scan, unsigned character) { return static_cast<uint16_t>(scan << 8 | character); }

constexpr char kEsc = '\x1b';

// CSI <number> ~ keys.
uint16_t TildeKey(int number) {
    switch (number) {
    case 1: case 7: return Event(71, 0); // Home
    case 2: return Event(82, 0);         // Insert
    case 3: return Event(83, 0);         // Delete
    case 4: case 8: return Event(79, 0); // End
    case 5: return Event(73, 0);         // Page Up
    case 6: return Event(81, 0);         // Page Down
    case 11: case 12: case 13: case 14: case 15: return Event(static_cast<unsigned>(59 + number - 11), 0); // F1-F5
    case 17: case 18: case 19: case 20: case 21: return Event(static_cast<unsigned>(64 + number - 17), 0); // F6-F10
    default: return 0;
    }
}

// The key of a final letter after CSI or SS3 (arrows, Home, End, keypad 5,
// F1-F4).
uint16_t LetterKey(char final) {
    switch (final) {
    case 'A': return Event(72, 0);
    case 'B': return Event(80, 0);
    case 'C': return Event(77, 0);
    case 'D': return Event(75, 0);
    case 'H': return Event(71, 0);
    case 'F': return Event(79, 0);
    case 'E': case 'G': return Event(76, 0); // keypad 5
    case 'P': return Event(59, 0);
    case 'Q': return Event(60, 0);
    case 'R': return Event(61, 0);
    case 'S': return Event(62, 0);
    case 'Z': return Event(0x0F, 0); // Shift+Tab
    default: return 0;
    }
}

// A single byte that is a key by itself.
uint16_t ByteKey(unsigned char byte) {
    switch (byte) {
    case '\r': return Event(0x1C, 13);
    case '\t': return Event(0x0F, 9);
    case 0x7F: case 0x08: return Event(0x0E, 8);
    case 0x00: return Event(0x03, 0); // Ctrl+@, as the PC reports Ctrl+2
    default: break;
    }
    if (byte >= 1 && byte <= 26) {
        const char name[] = {'c', 't', 'r', 'l', '-', static_cast<char>('a' + byte - 1), 0};
        return EventForName(name).value_or(0);
    }
    if (byte < 32) return Event(0, byte); // Ctrl+\ and the like: a character without a key
    return EventForCharacter(byte).value_or(0);
}

} // namespace

void TerminalKeyDecoder::Feed(std::string_view bytes, uint64_t now_ms) {
    if (bytes.empty()) return;
    // Bytes already waiting when the timeout had passed are cut off from
    // the new ones: a sequence never spans the pause.
    if (now_ms - last_byte_ms_ >= kEscapeTimeoutMs) expired_ = buffer_.size();
    buffer_.append(bytes);
    last_byte_ms_ = now_ms;
}

TerminalKeyDecoder::Parse TerminalKeyDecoder::ControlSequence(uint16_t *event, std::size_t *used) {
    // buffer_ = ESC [ ...
    std::size_t i = 2;
    if (i < buffer_.size() && buffer_[i] == '[') { // the Linux console's F1-F5: ESC [ [ A..E
        if (i + 1 >= buffer_.size()) return Parse::Incomplete;
        char final = buffer_[i + 1];
        *used = i + 2;
        if (final >= 'A' && final <= 'E') {
            *event = Event(static_cast<unsigned>(59 + final - 'A'), 0);
            return Parse::Key;
        }
        return Parse::Skip;
    }
    const std::size_t params = i;
    while (i < buffer_.size() && buffer_[i] >= 0x30 && buffer_[i] <= 0x3F) ++i;
    while (i < buffer_.size() && buffer_[i] >= 0x20 && buffer_[i] <= 0x2F) ++i;
    if (i >= buffer_.size()) return Parse::Incomplete;
    const char final = buffer_[i];
    if (final < 0x40 || final > 0x7E) return Parse::Invalid;
    *used = i + 1;
    std::string_view text(buffer_.data() + params, i - params);
    const bool private_marker = !text.empty() && (text[0] == '?' || text[0] == '>' || text[0] == '<' || text[0] == '=');
    std::vector<int> numbers;
    {
        int value = -1;
        for (char c : text.substr(private_marker ? 1 : 0)) {
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value) * 10 + (c - '0');
                if (value > 100000) value = 100000;
            } else if (c == ';' || c == ':') {
                numbers.push_back(value);
                value = -1;
            } else {
                break;
            }
        }
        numbers.push_back(value);
    }
    if (private_marker) {
        if (text[0] == '?' && final == 'c') { // primary device attributes
            answers_.device_attributes = true;
            for (std::size_t k = 1; k < numbers.size(); ++k)
                if (numbers[k] == 4) answers_.sixel = true;
        }
        return Parse::Skip;
    }
    if (final == 't') {
        if (numbers.size() >= 3 && numbers[0] == 6 && numbers[1] > 0 && numbers[2] > 0) {
            answers_.cell_height = numbers[1];
            answers_.cell_width = numbers[2];
        }
        return Parse::Skip;
    }
    uint16_t key = 0;
    if (final == '~') key = TildeKey(numbers[0]);
    else if (numbers.size() <= 2) key = LetterKey(final); // modifiers (ESC [ 1 ; 5 C) are not kept
    if (!key) return Parse::Skip;
    *event = key;
    return Parse::Key;
}

TerminalKeyDecoder::Parse TerminalKeyDecoder::Utf8(uint16_t *event, std::size_t *used) {
    const auto lead = static_cast<unsigned char>(buffer_[0]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4) {
        *used = 1;
        return Parse::Skip;
    }
    char32_t codepoint = lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= buffer_.size()) return Parse::Incomplete;
        const auto next = static_cast<unsigned char>(buffer_[k]);
        if ((next & 0xC0) != 0x80) {
            *used = k;
            return Parse::Skip;
        }
        codepoint = codepoint << 6 | (next & 0x3F);
    }
    *used = length;
    auto character = UnicodeToCp437(codepoint);
    if (!character) return Parse::Skip;
    *event = Event(0, *character);
    return Parse::Key;
}

TerminalKeyDecoder::Parse TerminalKeyDecoder::Sequence(uint16_t *event, std::size_t *used) {
    const auto first = static_cast<unsigned char>(buffer_[0]);
    if (first >= 0x80) return Utf8(event, used);
    if (first != kEsc) {
        *used = 1;
        *event = ByteKey(first);
        return *event ? Parse::Key : Parse::Skip;
    }
    if (buffer_.size() < 2) return Parse::Incomplete;
    const char second = buffer_[1];
    switch (second) {
    case '[': return ControlSequence(event, used);
    case 'O': {
        if (buffer_.size() < 3) return Parse::Incomplete;
        *used = 3;
        *event = buffer_[2] == 'u' ? Event(76, 0) : buffer_[2] == 'M' ? Event(0x1C, 13) : LetterKey(buffer_[2]);
        return *event ? Parse::Key : Parse::Skip;
    }
    case '_': case 'P': case ']': case '^': { // a string the terminal sends: up to ST (ESC \) or BEL
        for (std::size_t i = 2; i < buffer_.size(); ++i) {
            const bool bell = buffer_[i] == '\a';
            if (bell || (buffer_[i] == kEsc && i + 1 < buffer_.size() && buffer_[i + 1] == '\\')) {
                std::string_view body(buffer_.data() + 2, i - 2);
                if (second == '_' && !body.empty() && body[0] == 'G' && body.find(";OK") != std::string_view::npos)
                    answers_.kitty = true;
                *used = bell ? i + 1 : i + 2;
                return Parse::Skip;
            }
        }
        return Parse::Incomplete;
    }
    case kEsc: // Escape, then maybe a sequence
        *used = 1;
        *event = kEscapeEvent;
        return Parse::Key;
    default: {
        const auto c = static_cast<unsigned char>(second);
        if (c >= 32 && c < 127) { // Alt+key: the key's scan code, no character
            *used = 2;
            auto plain = EventForCharacter(c);
            *event = static_cast<uint16_t>(plain ? (*plain & 0xFF00) : 0);
            return *event ? Parse::Key : Parse::Skip;
        }
        *used = 1; // Escape followed by a control key
        *event = kEscapeEvent;
        return Parse::Key;
    }
    }
}

void TerminalKeyDecoder::Erase(std::size_t count) {
    buffer_.erase(0, count);
    expired_ = expired_ > count ? expired_ - count : 0;
}

std::optional<uint16_t> TerminalKeyDecoder::Next(uint64_t now_ms) {
    while (!buffer_.empty()) {
        uint16_t event = 0;
        std::size_t used = 0;
        Parse parse = Sequence(&event, &used);
        if (expired_ > 0 && (parse == Parse::Incomplete || used > expired_)) {
            // The sequence would span a pause: what came before it stands alone.
            const bool escape = buffer_[0] == kEsc;
            Erase(1);
            if (escape) return kEscapeEvent;
            continue;
        }
        if (parse == Parse::Incomplete) {
            if (now_ms - last_byte_ms_ < kEscapeTimeoutMs) return std::nullopt;
            // Nothing more came: the Escape was a key; what follows it is read as typed.
            const bool escape = buffer_[0] == kEsc;
            Erase(1); // else a broken character
            if (escape) return kEscapeEvent;
            continue;
        }
        if (parse == Parse::Invalid) { // not a sequence: the Escape was a key
            Erase(1);
            return kEscapeEvent;
        }
        Erase(used);
        if (parse == Parse::Key) return event;
    }
    return std::nullopt;
}

} // namespace pc
