// A table of error codes and their texts, as the error store and the
// command-line parser each keep one.
#pragma once

#include <cstdint>
#include <span>

namespace pixkit {

struct Message {
    int16_t code;
    const char *text;
};

// The text for code, or nothing when the table has none.
inline const char *FindMessage(std::span<const Message> table, int16_t code) {
    for (const Message &m : table)
        if (m.code == code) return m.text;
    return nullptr;
}

} // namespace pixkit
