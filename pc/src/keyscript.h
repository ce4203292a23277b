// The key script (PIXKIT_KEYS): its words parsed into key events
// (scan_codes.h) and the script played to bioskey.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"

namespace pc {

// Parses a whole script: words separated by blanks, each a key with an
// optional leading '!' (typed ahead) or trailing "@N" (arrives after N
// polls). Returns nullopt and the offending word for a word that is not a
// key.
std::optional<std::vector<ScriptKey>> ParseKeyScript(std::string_view script, std::string *bad_word);

// The script being played: what bioskey(1) sees and what bioskey(0) takes.
class KeyScript {
public:
    explicit KeyScript(std::vector<ScriptKey> keys) : keys_(std::move(keys)) {}

    // bioskey(1): the event of the next key if it has arrived, else 0.
    // Counts the poll.
    uint16_t Poll();

    // bioskey(0): takes the next key whatever its mark; Escape once the
    // script is used up.
    uint16_t Take();

    bool UsedUp() const { return next_ >= keys_.size(); }

private:
    std::vector<ScriptKey> keys_;
    std::size_t next_ = 0;
    uint32_t polls_ = 0; // bioskey(1) calls since the last key was taken
};

} // namespace pc
