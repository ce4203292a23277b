// The LZW code stream: the code packer, the two string dictionaries and the
// one pixel loop that both use. docs/lzw.md explains the choices.
#include "lzw_encode.h"

#include <cstring>

namespace pixkit::lzw {
namespace {

using format::kSubBlockMax;

// ------------------------------------------------------------- code packer

// Stores `bytes` bytes of `bits`, lowest first, into the sub-block being
// filled, which holds `length` bytes; a full sub-block is written when the
// next byte arrives. Returns the new length, or -1 when a sub-block could
// not be written (the byte that was to follow it is dropped).
[[gnu::noinline]] int StoreAcrossBlocks(unsigned char *block, uint32_t length, uint64_t bits, uint32_t bytes,
                                        SubBlockSink &sink) {
    for (; bytes > 0; --bytes, bits >>= 8) {
        if (length == kSubBlockMax) {
            block[0] = kSubBlockMax;
            if (!sink.WriteSubBlock(block, 1 + kSubBlockMax)) return -1;
            length = 0;
        }
        block[++length] = static_cast<unsigned char>(bits);
    }
    return static_cast<int>(length);
}

// Packs codes into the sub-block buffer: the state's bit buffer, width and
// block length held as locals for the length of one call, so that they
// stay in registers; Save() puts them back.
struct CodePacker {
    CodePacker(EncodeState &state, SubBlockSink *sink)
        : bits(state.BitBuffer), count(static_cast<uint32_t>(state.BitCount)),
          width(static_cast<uint32_t>(state.CodeWidth)), limit(static_cast<uint32_t>(state.WidthLimit)),
          length(state.BlockBuffer[0]), block(state.BlockBuffer), sink(sink) {}

    void Save(EncodeState &state) const {
        state.BitBuffer = static_cast<uint32_t>(bits);
        state.BitCount = static_cast<int16_t>(count);
        state.CodeWidth = static_cast<int16_t>(width);
        state.WidthLimit = static_cast<int16_t>(limit);
        state.BlockBuffer[0] = static_cast<unsigned char>(length);
    }

    // Packs a code at the current width; then, when next_code has reached
    // 2^width, the codes after it are one bit wider. At most 7 + 12 bits
    // are pending, so a code completes at most two bytes.
    bool Put(uint32_t code, uint32_t next_code) {
        bits |= uint64_t{code} << count;
        count += width;
        const uint32_t whole = count >> 3;
        if (length + 2 <= kSubBlockMax) [[likely]] {
            block[length + 1] = static_cast<unsigned char>(bits);
            block[length + 2] = static_cast<unsigned char>(bits >> 8);
            length += whole;
        } else {
            const int stored = StoreAcrossBlocks(block, length, bits, whole, *sink);
            if (stored < 0) return false;
            length = static_cast<uint32_t>(stored);
        }
        bits >>= 8 * whole;
        count &= 7;
        if (next_code >= limit && code <= kTableFull) {
            ++width;
            limit <<= 1;
        }
        return true;
    }

    // Codes as wide as after a clear code.
    void Restart(int16_t min_code_size) {
        width = static_cast<uint32_t>(min_code_size) + 1;
        limit = 1u << width;
    }

    // The last partial byte whole (its unused high bits 0), the sub-block
    // being filled, and the zero-length sub-block that ends the data.
    bool Flush() {
        const int stored = StoreAcrossBlocks(block, length, bits, count > 0 ? 1 : 0, *sink);
        if (stored < 0) return false;
        length = static_cast<uint32_t>(stored);
        bits = 0;
        count = 0;
        block[0] = static_cast<unsigned char>(length);
        if (length > 0 && !sink->WriteSubBlock(block, length + 1)) return false;
        length = 0;
        block[0] = 0;
        return sink->WriteSubBlock(block, 1);
    }

    uint64_t bits;   // pending code bits, oldest lowest
    uint32_t count;  // pending bits (0..7 between codes)
    uint32_t width;  // CodeWidth
    uint32_t limit;  // WidthLimit
    uint32_t length; // data bytes in the sub-block being filled
    unsigned char *block;
    SubBlockSink *sink; // none only where nothing can reach it (an empty block)
};

// ------------------------------------------------------------ dictionaries

// Each dictionary names a string by a number of its own (a `String`):
// StringOf(code) and CodeOf(string) convert, Find(string, pixel) is where
// the string extended by the pixel is or would be entered, Extended(place)
// the longer string when Found(place).

// Small code sizes: the string `code` extended by `pixel` is entry
// (code << Bits) + pixel of a table of 2^Bits entries per code. A string
// is named by its row, code << Bits (at most 4095 << 4, which 16 bits
// hold), and the entries hold the rows of the longer strings, 0 for none
// (code 0 is a single pixel, never a longer string): a lookup is one add
// and one load.
template <int Bits> class ChildTable {
public:
    explicit ChildTable(EncodeState &state) : children_(state.Children) {}

    static uint32_t StringOf(uint32_t code) { return code << Bits; }
    static uint32_t CodeOf(uint32_t row) { return row >> Bits; }
    uint16_t *Find(uint32_t row, uint32_t pixel) const { return children_ + row + pixel; }
    static bool Found(const uint16_t *entry) { return *entry != 0; }
    static uint32_t Extended(const uint16_t *entry) { return *entry; }

    // Gives the string at entry the code, whose own row starts empty.
    void Enter(uint16_t *entry, uint32_t code) const {
        *entry = static_cast<uint16_t>(code << Bits);
        std::memset(children_ + (code << Bits), 0, sizeof(uint16_t) << Bits);
    }

    // A new generation: only the single pixels are strings.
    void Clear() const { std::memset(children_, 0, sizeof(uint16_t) << (2 * Bits)); }
    void Save(EncodeState &) const {}

private:
    uint16_t *children_;
};

// Larger code sizes: a string is named by its code. The slots of
// gif_hash.h's table (the same entries:
// key in bits 31..12, code in bits 11..0, all ones for empty), probed once
// per pixel; a failed lookup ends at the empty slot where the string is
// entered. The home slot is the top 13 bits of the key times a large odd
// number, which spreads the keys of one code over the whole table: the
// table's own fold (_HashSlot) puts them side by side, so that their probe
// sequences run into each other.
class HashStrings {
public:
    struct Place {
        uint32_t key;
        uint32_t slot;
        uint32_t held; // the slot's value
    };

    explicit HashStrings(EncodeState &state)
        : table_(state.CodeTable.get()), used_(state.UsedSlots), used_count_(state.UsedSlotCount) {}

    static uint32_t StringOf(uint32_t code) { return code; }
    static uint32_t CodeOf(uint32_t code) { return code; }
    Place Find(uint32_t code, uint32_t pixel) const {
        const uint32_t key = (code << 8) | pixel;
        uint32_t slot = (key * kSpread) >> kSpreadShift;
        uint32_t held = table_->Slots[slot];
        while ((held >> GifHashTable::kKeyShift) != key && (held >> GifHashTable::kKeyShift) != GifHashTable::kEmptyKey) {
            slot = (slot + 1) & GifHashTable::kSlotMask;
            held = table_->Slots[slot];
        }
        return {key, slot, held};
    }
    static bool Found(const Place &place) { return (place.held >> GifHashTable::kKeyShift) == place.key; }
    static uint32_t Extended(const Place &place) { return place.held & GifHashTable::kCodeMask; }

    void Enter(const Place &place, uint32_t code) {
        table_->Slots[place.slot] = _HashEntry(place.key, static_cast<int16_t>(code));
        used_[used_count_++] = static_cast<uint16_t>(place.slot);
    }

    // Empties the slots entered since the last clear, or the whole table
    // when that is most of it.
    void Clear() {
        if (used_count_ > GifHashTable::kSlots / 4) {
            _ClearHashTable(table_);
        } else {
            for (uint32_t i = 0; i < used_count_; ++i) table_->Slots[used_[i]] = ~uint32_t{0};
        }
        used_count_ = 0;
    }
    void Save(EncodeState &state) const { state.UsedSlotCount = static_cast<uint16_t>(used_count_); }

private:
    static constexpr uint32_t kSpread = 0x9E3779B1;   // 2^32 / the golden ratio, odd
    static constexpr int kSpreadShift = 32 - 13;      // 2^13 = GifHashTable::kSlots
    static_assert(GifHashTable::kSlots == 1u << (32 - kSpreadShift));

    GifHashTable *table_;
    uint16_t *used_;
    uint32_t used_count_;
};

// Calls fn with the dictionary for the state's code size.
template <class Fn> auto WithStrings(EncodeState &state, Fn &&fn) {
    switch (state.MinCodeSize) {
    case 2: return fn(ChildTable<2>(state));
    case 3: return fn(ChildTable<3>(state));
    case 4: return fn(ChildTable<4>(state));
    default: return fn(HashStrings(state));
    }
}
static_assert(kChildTableMaxCodeSize == 4, "WithStrings lists the child tables' code sizes");

// ------------------------------------------------------------- pixel loop

// The one pixel loop: extends the current string by each pixel while the
// dictionary knows the longer string; otherwise writes the current code,
// enters the longer string with the next code (or, once NextCode reached
// 4095, writes a clear code and starts a new generation instead) and goes
// on from the pixel alone. A failed write ends the loop with CurrentCode
// as it was.
template <class Strings>
bool CodePixels(EncodeState &state, Strings strings, const unsigned char *next, const unsigned char *end,
                SubBlockSink &sink) {
    CodePacker out(state, &sink);
    const uint32_t clear_code = static_cast<uint32_t>(state.ClearCodeValue);
    const uint32_t first = state.CurrentCode == kNoString ? *next++ : static_cast<uint32_t>(state.CurrentCode);
    uint32_t current = strings.StringOf(first); // the string matched so far
    uint32_t next_code = static_cast<uint32_t>(state.NextCode);
    bool ok = true;
    for (; next != end; ++next) {
        const uint32_t pixel = *next;
        const auto place = strings.Find(current, pixel);
        if (strings.Found(place)) {
            current = strings.Extended(place);
            continue;
        }
        if (!(ok = out.Put(strings.CodeOf(current), next_code))) break;
        if (next_code >= kTableFull) {
            if (!(ok = out.Put(clear_code, next_code))) break;
            next_code = clear_code + 2; // a new generation of codes
            out.Restart(state.MinCodeSize);
            strings.Clear();
        } else {
            strings.Enter(place, next_code++);
        }
        current = strings.StringOf(pixel);
    }
    out.Save(state);
    strings.Save(state);
    state.NextCode = static_cast<int16_t>(next_code);
    if (ok) state.CurrentCode = static_cast<int16_t>(strings.CodeOf(current));
    return ok;
}

} // namespace

bool AllocateCodeTable(EncodeState &state) {
    // Built in place without a value (TryNew would zero-fill its 32 KB).
    if (void *table = pixkit::detail::TryAllocate(sizeof(GifHashTable)))
        state.CodeTable.reset(::new (table) GifHashTable);
    return state.CodeTable != nullptr;
}

void StartImage(EncodeState &state, int code_size) {
    state.MinCodeSize = static_cast<int16_t>(code_size);
    state.ClearCodeValue = static_cast<int16_t>(1 << code_size);
    state.EndCodeValue = static_cast<int16_t>(state.ClearCodeValue + 1);
    state.CurrentCode = kNoString;
    state.BitCount = 0;
    state.BitBuffer = 0;
    state.BlockBuffer[0] = 0;
    state.NextCode = static_cast<int16_t>(state.EndCodeValue + 1);
    CodePacker out(state, nullptr); // the clear code fits the empty block
    out.Restart(state.MinCodeSize);
    WithStrings(state, [&](auto strings) {
        strings.Clear();
        strings.Save(state);
    });
    out.Put(static_cast<uint32_t>(state.ClearCodeValue), static_cast<uint32_t>(state.NextCode));
    out.Save(state);
}

bool EncodePixels(EncodeState &state, const unsigned char *pixels, std::size_t count, SubBlockSink &sink) {
    return WithStrings(state, [&](auto strings) { return CodePixels(state, strings, pixels, pixels + count, sink); });
}

bool FinishImage(EncodeState &state, SubBlockSink &sink) {
    CodePacker out(state, &sink);
    const uint32_t next_code = static_cast<uint32_t>(state.NextCode);
    bool ok = true;
    if (state.CurrentCode != kNoString) ok = out.Put(static_cast<uint32_t>(state.CurrentCode), next_code);
    ok = ok && out.Put(static_cast<uint32_t>(state.EndCodeValue), next_code) && out.Flush();
    out.Save(state);
    return ok;
}

} // namespace pixkit::lzw
