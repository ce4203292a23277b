/*
 * Turns a key script into key events and plays them back. ParseKeyScript cuts the text at blanks
 * and passes each word to ParseWord, which uses ParseKey for the key itself; one bad word rejects
 * the whole script. KeyScript then steps through the list: Poll looks at the next key without
 * consuming it, Take consumes it and restarts the poll count that "@N" keys are measured by.
 */
#include "keyscript.h"

#include <cctype>

#include "scan_codes.h"

namespace pc {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One key without marks: a single printable character, a name, or 0xSSCC.
std::optional<uint16_t> ParseKey(std::string_view word) {
    if (word.size() == 1) return EventForCharacter(static_cast<unsigned char>(word[0]));
    if (word.size() == 6 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        unsigned value = 0;
        for (char c : word.substr(2)) {
            int digit = HexDigit(c);
            if (digit < 0) return std::nullopt;
            value = value << 4 | static_cast<unsigned>(digit);
        }
        if (value == 0) return std::nullopt; // 0 is "no key" to bioskey(1)
        return static_cast<uint16_t>(value);
    }
    return EventForName(word);
}

std::optional<ScriptKey> ParseWord(std::string_view word) {
    ScriptKey key;
    // Trying the whole word first means a word that is itself a key is never split into a mark and
    // a key.
    if (auto plain = ParseKey(word)) {
        key.event = *plain;
        return key;
    }
    if (word.size() > 1 && word[0] == '!') {
        auto plain = ParseKey(word.substr(1));
        if (!plain) return std::nullopt;
        key.event = *plain;
        key.arrival = ScriptKey::Arrival::TypedAhead;
        return key;
    }
    // key@N: the last '@' that has a key before it and digits after it.
    std::size_t at = word.rfind('@');
    // At most nine digits may follow the '@', so N stays within 999999999 and cannot overflow
    // polls. "@@5" splits at the second '@': key '@', N 5.
    if (at == std::string_view::npos || at == 0 || at + 1 == word.size() || word.size() - at > 10)
        return std::nullopt;
    uint32_t polls = 0;
    for (char c : word.substr(at + 1)) {
        if (c < '0' || c > '9') return std::nullopt;
        polls = polls * 10 + static_cast<uint32_t>(c - '0');
    }
    auto plain = ParseKey(word.substr(0, at));
    if (!plain) return std::nullopt;
    key.event = *plain;
    key.arrival = ScriptKey::Arrival::AfterPolls;
    key.polls = polls;
    return key;
}

} // namespace

std::optional<std::vector<ScriptKey>> ParseKeyScript(std::string_view script, std::string *bad_word) {
    std::vector<ScriptKey> keys;
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (i < script.size()) {
        while (i < script.size() && blank(script[i])) ++i;
        std::size_t start = i;
        while (i < script.size() && !blank(script[i])) ++i;
        // Blanks at the end leave no word; a script of blanks alone gives an empty list, not a
        // failure.
        if (start == i) break;
        std::string_view word = script.substr(start, i - start);
        auto key = ParseWord(word);
        if (!key) {
            if (bad_word) *bad_word = std::string(word);
            return std::nullopt;
        }
        keys.push_back(*key);
    }
    return keys;
}

uint16_t KeyScript::Poll() {
    // The comparison uses the count before this poll: with "a@2" the first two polls return 0 and
    // the third returns the key. The count stops at its maximum, since wrapping to 0 would hide a
    // key that had arrived.
    uint32_t before = polls_;
    if (polls_ < UINT32_MAX) ++polls_;
    if (UsedUp()) return 0;
    const ScriptKey &key = keys_[next_];
    switch (key.arrival) {
    case ScriptKey::Arrival::TypedAhead: return key.event;
    case ScriptKey::Arrival::AfterPolls: return before >= key.polls ? key.event : 0;
    // Such a key also holds back those behind it until Take removes it.
    case ScriptKey::Arrival::OnWait: return 0;
    }
    return 0;
}

uint16_t KeyScript::Take() {
    polls_ = 0;
    if (UsedUp()) return kEscapeEvent;
    return keys_[next_++].event;
}

} // namespace pc
