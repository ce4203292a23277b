// The terminal's keyboard: the bytes a terminal sends in raw mode decoded to
// PC key events, with the answers to the monitor's questions (device
// attributes, kitty graphics, cell size) taken out of the stream.
//
// A lone Escape is told apart from the start of a sequence by time: an
// Escape that no byte follows within kEscapeTimeoutMs is the Escape key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// What the terminal answered.
struct TerminalAnswers {
    bool device_attributes = false; // the primary device attributes came
    bool sixel = false;             // ... and name sixel graphics (4)
    bool kitty = false;             // the kitty graphics query was answered OK
    int cell_width = 0, cell_height = 0; // pixels of one cell (CSI 6;h;w t)
};

class TerminalKeyDecoder {
public:
    static constexpr uint64_t kEscapeTimeoutMs = 50;

    // Adds bytes read from the terminal at `now_ms`.
    void Feed(std::string_view bytes, uint64_t now_ms);

    // The next complete key, if there is one by `now_ms`.
    std::optional<uint16_t> Next(uint64_t now_ms);

    // True while bytes wait that may still become a sequence.
    bool Pending() const { return !buffer_.empty(); }

    const TerminalAnswers &answers() const { return answers_; }

private:
    enum class Parse { Key, Skip, Incomplete, Invalid };
    // Decodes a sequence at the start of the buffer: its length in *used.
    Parse Sequence(uint16_t *event, std::size_t *used);
    Parse ControlSequence(uint16_t *event, std::size_t *used);
    Parse Utf8(uint16_t *event, std::size_t *used);

    void Erase(std::size_t count);

    std::string buffer_;
    std::size_t expired_ = 0; // leading bytes that waited past the timeout
    uint64_t last_byte_ms_ = 0;
    TerminalAnswers answers_;
};

} // namespace pc
