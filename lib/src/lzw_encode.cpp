// The LZW code stream: the code packer, the string dictionaries (a child
// table, a hash table with or without a direct table of the strings of two
// pixels, and either behind caches for long strings),
// the one pixel loop they all use and the choice of loop per window.
// docs/lzw.md explains the choices.
#include "lzw_encode.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace pixkit::encode {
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
    CodePacker(LzwEncoder &state, SubBlockSink *sink)
        : bits(state.BitBuffer), count(static_cast<uint32_t>(state.BitCount)),
          width(static_cast<uint32_t>(state.CodeWidth)), limit(static_cast<uint32_t>(state.WidthLimit)),
          length(state.BlockBuffer[0]), block(state.BlockBuffer), sink(sink) {}

    void Save(LzwEncoder &state) const {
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
    using Place = uint16_t *; // the entry

    explicit ChildTable(LzwEncoder &state) : children_(state.Children) {}

    static uint32_t StringOf(uint32_t code) { return code << Bits; }
    static const unsigned char *Follow(uint32_t &, const unsigned char *next, const unsigned char *) { return next; }
    static uint32_t CodeOf(uint32_t row) { return row >> Bits; }
    Place Find(uint32_t row, uint32_t pixel) const { return children_ + row + pixel; }
    static bool Found(const uint16_t *entry) { return *entry != 0; }
    static uint32_t Extended(const uint16_t *entry) { return *entry; }

    // Gives the string at entry the code, whose own row starts empty.
    void Enter(uint16_t *entry, uint32_t code) const {
        *entry = static_cast<uint16_t>(code << Bits);
        std::memset(children_ + (code << Bits), 0, sizeof(uint16_t) << Bits);
    }

    // A new generation: only the single pixels are strings.
    void Clear() const { std::memset(children_, 0, sizeof(uint16_t) << (2 * Bits)); }
    void Save(LzwEncoder &) const {}

private:
    uint16_t *children_;
};

// RootChildren, the strings of two pixels of a large image, with the list
// of the entries made since it was last emptied (kept as the hash table's
// UsedSlots is).
struct RootChildTable {
    explicit RootChildTable(LzwEncoder &state)
        : children(state.RootChildren), used(state.UsedRootChildren), used_count(state.UsedRootChildCount),
          clear_code(static_cast<uint32_t>(state.ClearCodeValue)) {}

    void Enter(uint32_t key, uint32_t code) {
        children[key] = static_cast<uint16_t>(code);
        used[used_count++] = static_cast<uint16_t>(key);
    }
    // Empties the entries made since the last clear (at most one per string
    // of two pixels: 4089 at code size 8), or the whole table when its
    // contents are unknown, for every code size.
    void Clear() {
        if (used_count == LzwEncoder::kUnknownSlots) {
            std::fill_n(children, kRootChildEntries, uint16_t{0});
        } else {
            for (uint32_t i = 0; i < used_count; ++i) children[used[i]] = 0;
        }
        used_count = 0;
    }
    void Save(LzwEncoder &state) const { state.UsedRootChildCount = static_cast<uint16_t>(used_count); }

    uint16_t *children;
    uint16_t *used;
    uint32_t used_count;
    uint32_t clear_code; // the single pixels are the codes below
};

// Larger code sizes: a string is named by its code. The slots of
// gif_hash.h's table (the same entries:
// key in bits 31..12, code in bits 11..0, all ones for empty), probed once
// per pixel; a failed lookup ends at the empty slot where the string is
// entered. The home slot is the top 13 bits of the key times a large odd
// number, which spreads the keys of one code over the whole table: the
// table's own fold (_HashSlot) puts them side by side, so that their probe
// sequences run into each other.
//
// With DirectRoots (in a large image), the strings of two pixels are not
// in the table: RootChildren[code * 256 + pixel], for a code below the
// clear code, is the code of the single pixel `code` extended by `pixel`, 0
// for none. Such a lookup needs no hash and meets no other key, and its
// address is known from the pixels alone.
template <bool DirectRoots> class HashStrings {
public:
    struct Place {
        uint32_t key;
        uint32_t slot; // kRootSlot: the entry RootChildren[key]
        uint32_t held; // the slot's value, in the table's form
    };

    explicit HashStrings(LzwEncoder &state)
        : table_(state.CodeTable.get()), used_(state.UsedSlots), used_count_(state.UsedSlotCount), roots_(state) {}

    static uint32_t StringOf(uint32_t code) { return code; }
    static uint32_t CodeOf(uint32_t code) { return code; }
    static const unsigned char *Follow(uint32_t &, const unsigned char *next, const unsigned char *) { return next; }
    Place Find(uint32_t code, uint32_t pixel) const {
        const uint32_t key = (code << 8) | pixel;
        if constexpr (DirectRoots) {
            if (code < roots_.clear_code) {
                const uint32_t child = roots_.children[key];
                return {key, kRootSlot, child != 0 ? (key << GifHashTable::kKeyShift) | child : ~uint32_t{0}};
            }
        }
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
        if constexpr (DirectRoots) {
            if (place.slot == kRootSlot) return roots_.Enter(place.key, code);
        }
        table_->Slots[place.slot] = _HashEntry(place.key, static_cast<int16_t>(code));
        used_[used_count_++] = static_cast<uint16_t>(place.slot);
    }

    // A new generation: only the single pixels are strings. Empties the
    // slots entered since the last clear, or the whole table when that is
    // most of it.
    void Clear() {
        if (used_count_ > GifHashTable::kSlots / 4) {
            _ClearHashTable(table_);
        } else {
            for (uint32_t i = 0; i < used_count_; ++i) table_->Slots[used_[i]] = ~uint32_t{0};
        }
        used_count_ = 0;
        roots_.Clear();
    }
    void Save(LzwEncoder &state) const {
        state.UsedSlotCount = static_cast<uint16_t>(used_count_);
        roots_.Save(state);
    }

private:
    static constexpr uint32_t kRootSlot = ~uint32_t{0};
    static constexpr uint32_t kSpread = 0x9E3779B1; // 2^32 / the golden ratio, odd
    static constexpr int kSpreadShift = 32 - 13;    // 2^13 = GifHashTable::kSlots
    static_assert(GifHashTable::kSlots == 1u << (32 - kSpreadShift));

    // Without DirectRoots, nothing: the loop of a small image carries no
    // more than the table's fields from call to call.
    struct NoRootChildren {
        explicit NoRootChildren(LzwEncoder &) {}
        void Clear() {}
        void Save(LzwEncoder &) const {}
    };

    GifHashTable *table_;
    uint16_t *used_;
    uint32_t used_count_;
    std::conditional_t<DirectRoots, RootChildTable, NoRootChildren> roots_;
};

// Long strings: the hash table behind two caches, which a run of hits
// along a path the picture took before finds at the first look: for each
// string, the longer string it last led to (RecentChildren) and the one it
// last led to two pixels on (RecentPairs). Follow takes two pixels for one
// load and compare where it can, else one, and stops where neither cache
// knows the way on; Find then asks the hash table, and a string found or
// entered there becomes its string's recent child.
template <class HashStrings> class CachedStrings {
public:
    using Place = typename HashStrings::Place;

    explicit CachedStrings(LzwEncoder &state)
        : hashed_(state), recent_(state.RecentChildren), pairs_(state.RecentPairs),
          roots_(static_cast<uint32_t>(state.ClearCodeValue)) {}

    static uint32_t StringOf(uint32_t code) { return code; }
    static uint32_t CodeOf(uint32_t code) { return code; }

    // Extends the string `code` by the pixels from next on as far as the
    // caches know it; returns the first pixel not taken. A step of one
    // pixel that follows another teaches RecentPairs the two.
    [[gnu::noinline]] const unsigned char *Follow(uint32_t &current, const unsigned char *next,
                                                  const unsigned char *end) const {
        uint32_t code = current;
        uint32_t single_from = kNoCode, single_pixel = 0; // the last step, when it took one pixel
        while (next != end) {
            if (end - next >= 2) {
                const uint32_t two = next[0] | (next[1] << 8);
                const uint32_t pair = pairs_[code];
                if ((pair >> 15) == ((two << 1) | 1)) {
                    code = pair & GifHashTable::kCodeMask;
                    next += 2;
                    single_from = kNoCode;
                    continue;
                }
            }
            const uint32_t recent = recent_[code];
            if ((recent >> 16) != *next) break;
            const uint32_t longer = recent & 0xFFFF;
            if (single_from != kNoCode) pairs_[single_from] = PairEntry(single_pixel | (*next << 8), longer);
            single_from = code;
            single_pixel = *next++;
            code = longer;
        }
        current = code;
        return next;
    }

    Place Find(uint32_t code, uint32_t pixel) const {
        const Place place = hashed_.Find(code, pixel);
        if (HashStrings::Found(place)) recent_[code] = (pixel << 16) | HashStrings::Extended(place);
        return place;
    }
    static bool Found(const Place &place) { return HashStrings::Found(place); }
    static uint32_t Extended(const Place &place) { return HashStrings::Extended(place); }

    void Enter(const Place &place, uint32_t code) {
        hashed_.Enter(place, code);
        recent_[place.key >> 8] = ((place.key & 0xFF) << 16) | code;
        recent_[code] = LzwEncoder::kNoRecentChild;
        pairs_[code] = LzwEncoder::kNoRecentPair;
    }

    // A new generation: the single pixels lead nowhere yet.
    void Clear() {
        hashed_.Clear();
        std::fill_n(recent_, roots_, LzwEncoder::kNoRecentChild);
        std::fill_n(pairs_, roots_, LzwEncoder::kNoRecentPair);
    }
    void Save(LzwEncoder &state) const { hashed_.Save(state); }

private:
    static constexpr uint32_t kNoCode = ~uint32_t{0};
    // RecentPairs' entry: the two pixels, first lowest, in bits 31..16, bit
    // 15 set, the code in bits 11..0.
    static uint32_t PairEntry(uint32_t two, uint32_t code) { return (two << 16) | 0x8000 | code; }

    HashStrings hashed_;
    uint32_t *recent_;
    uint32_t *pairs_;
    uint32_t roots_; // codes of the single pixels
};

// ------------------------------------------------------------- pixel loops

// The coding of one stretch of pixels: the packer, the string matched so
// far, the next code, held in locals; the rules of the format for a string
// that does not go on are here, once, for every loop.
template <class Strings> struct StringCoder {
    // Takes the image's first pixel as the string matched so far when no
    // pixel was given before.
    StringCoder(LzwEncoder &state, Strings strings, SubBlockSink &sink, const unsigned char *&next)
        : strings(strings), out(state, &sink), clear_code(static_cast<uint32_t>(state.ClearCodeValue)),
          min_code_size(state.MinCodeSize),
          current(strings.StringOf(state.CurrentCode == CODE_NONE ? *next++ : static_cast<uint32_t>(state.CurrentCode))),
          next_code(static_cast<uint32_t>(state.NextCode)) {}

    // The string matched so far does not go on with the pixel: writes its
    // code, enters the longer string with the next code (or, once NextCode
    // has reached 4095, writes a clear code and starts a new generation
    // instead) and goes on from the pixel alone. False when a write failed.
    bool EndString(const typename Strings::Place &place, uint32_t pixel) {
        if (!out.Put(strings.CodeOf(current), next_code)) return false;
        if (next_code >= kTableFull) {
            if (!out.Put(clear_code, next_code)) return false;
            next_code = clear_code + 2; // a new generation of codes
            out.Restart(min_code_size);
            strings.Clear();
        } else {
            strings.Enter(place, next_code++);
        }
        current = strings.StringOf(pixel);
        return true;
    }

    bool GenerationBegan() const { return next_code == clear_code + 2; }

    // Puts the fields back; `next` is where the loop stopped, nullptr after
    // a failed write, which leaves CurrentCode as it was.
    const unsigned char *Save(LzwEncoder &state, const unsigned char *next) const {
        out.Save(state);
        strings.Save(state);
        state.NextCode = static_cast<int16_t>(next_code);
        if (next) state.CurrentCode = static_cast<int16_t>(strings.CodeOf(current));
        return next;
    }

    Strings strings;
    CodePacker out;
    const uint32_t clear_code;
    const int16_t min_code_size;
    uint32_t current; // the string matched so far
    uint32_t next_code;
};

// The pixel loop for any dictionary: extends the current string by each
// pixel while the dictionary knows the longer string, else ends it. Stops
// at the end of the pixels, after the string that took code stop_code and
// after a clear code; returns where it stopped, nullptr after a failed
// write. Not inlined, so that each dictionary's loop has the registers to
// itself (inlined side by side, the hash table's loop lost a few per cent
// on photographs).
template <class Strings>
[[gnu::noinline]] const unsigned char *CodePixels(LzwEncoder &state, Strings strings, const unsigned char *next,
                                                  const unsigned char *end, SubBlockSink &sink, uint32_t stop_code) {
    StringCoder<Strings> coder(state, strings, sink, next);
    for (; next != end; ++next) {
        next = coder.strings.Follow(coder.current, next, end);
        if (next == end) break;
        const uint32_t pixel = *next;
        const auto place = coder.strings.Find(coder.current, pixel);
        if (Strings::Found(place)) {
            coder.current = Strings::Extended(place);
            continue;
        }
        if (!coder.EndString(place, pixel)) return coder.Save(state, nullptr);
        if (coder.next_code > stop_code || coder.GenerationBegan()) return coder.Save(state, next + 1);
    }
    return coder.Save(state, next);
}

// ------------------------------------------------------- choice of loops

// Codes per window, and the pixels per code from which a window's strings
// count as long.
constexpr uint32_t kWindowCodes = 256;
constexpr uint32_t kLongStringPixels = 4;

// After a window: the dictionary for the next one, from the pixels per
// code of this one. The caches are emptied when they come into use (their
// entries are kept only while LongStrings).
void ChooseLoop(LzwEncoder &state) {
    const uint32_t next_code = static_cast<uint32_t>(state.NextCode), window = static_cast<uint32_t>(state.WindowCode);
    const uint32_t codes = next_code > window ? next_code - window : kTableFull - window; // else a clear came
    const bool long_strings = state.WindowPixels >= kLongStringPixels * codes;
    if (long_strings && !state.LongStrings) {
        std::fill_n(state.RecentChildren, next_code, LzwEncoder::kNoRecentChild);
        std::fill_n(state.RecentPairs, next_code, LzwEncoder::kNoRecentPair);
    }
    state.LongStrings = long_strings;
    state.WindowCode = state.NextCode;
    state.WindowPixels = 0;
}

// One window of codes, with or without the caches for long strings.
template <class HashStrings>
const unsigned char *CodeWindow(LzwEncoder &state, const unsigned char *next, const unsigned char *end,
                                SubBlockSink &sink, uint32_t stop_code) {
    return state.LongStrings ? CodePixels(state, CachedStrings<HashStrings>(state), next, end, sink, stop_code)
                             : CodePixels(state, HashStrings(state), next, end, sink, stop_code);
}

// Code sizes above kChildTableMaxCodeSize: window after window, each with
// its dictionary.
bool EncodeHashed(LzwEncoder &state, const unsigned char *next, const unsigned char *end, SubBlockSink &sink) {
    while (next != end) {
        const unsigned char *from = next;
        const uint32_t stop_code = static_cast<uint32_t>(state.WindowCode) + kWindowCodes;
        next = state.DirectRoots ? CodeWindow<HashStrings<true>>(state, next, end, sink, stop_code)
                                 : CodeWindow<HashStrings<false>>(state, next, end, sink, stop_code);
        if (!next) return false;
        state.WindowPixels += static_cast<uint32_t>(next - from);
        const uint32_t next_code = static_cast<uint32_t>(state.NextCode);
        if (next_code > stop_code || next_code < static_cast<uint32_t>(state.WindowCode)) ChooseLoop(state);
    }
    return true;
}

// Code sizes up to kChildTableMaxCodeSize: the child table throughout.
template <int Bits>
bool EncodeWithChildren(LzwEncoder &state, const unsigned char *next, const unsigned char *end, SubBlockSink &sink) {
    while (next != end) {
        next = CodePixels(state, ChildTable<Bits>(state), next, end, sink, kTableFull);
        if (!next) return false;
    }
    return true;
}

// Calls fn with the dictionary for the state's code size.
template <class Fn> auto WithStrings(LzwEncoder &state, Fn &&fn) {
    switch (state.MinCodeSize) {
    case 2: return fn(ChildTable<2>(state));
    case 3: return fn(ChildTable<3>(state));
    case 4: return fn(ChildTable<4>(state));
    default: return fn(HashStrings<false>(state));
    }
}
static_assert(kChildTableMaxCodeSize == 4, "WithStrings and EncodePixels list the child tables' code sizes");

// Sets RootChildren up for an image: in use (emptied) for a large image of
// a code size above kChildTableMaxCodeSize; for a small one of such a code
// size not in use, its listed entries emptied if it is known; known to be
// unknown once the child table writes into its memory. A small image thus
// never pays for emptying its 128 KB.
void StartRootChildren(LzwEncoder &state, int code_size, uint64_t pixels) {
    RootChildTable roots(state);
    state.DirectRoots = code_size > kChildTableMaxCodeSize && pixels >= kLargeImagePixels;
    if (code_size <= kChildTableMaxCodeSize) roots.used_count = LzwEncoder::kUnknownSlots;
    else if (state.DirectRoots || roots.used_count != LzwEncoder::kUnknownSlots) roots.Clear();
    roots.Save(state);
}

} // namespace

bool AllocateCodeTable(LzwEncoder &state) {
    // Built in place without a value (TryNew would zero-fill its 32 KB).
    if (void *table = pixkit::detail::TryAllocate(sizeof(GifHashTable)))
        state.CodeTable.reset(::new (table) GifHashTable);
    return state.CodeTable != nullptr;
}

void StartImage(LzwEncoder &state, int code_size, uint64_t pixels) {
    state.MinCodeSize = static_cast<int16_t>(code_size);
    state.ClearCodeValue = static_cast<int16_t>(1 << code_size);
    state.EndCodeValue = static_cast<int16_t>(state.ClearCodeValue + 1);
    state.CurrentCode = CODE_NONE;
    state.BitCount = 0;
    state.BitBuffer = 0;
    state.BlockBuffer[0] = 0;
    state.NextCode = static_cast<int16_t>(state.EndCodeValue + 1);
    state.LongStrings = false;
    state.WindowCode = state.NextCode;
    state.WindowPixels = 0;
    CodePacker out(state, nullptr); // the clear code fits the empty block
    out.Restart(state.MinCodeSize);
    WithStrings(state, [&](auto strings) {
        strings.Clear();
        strings.Save(state);
    });
    StartRootChildren(state, code_size, pixels);
    out.Put(static_cast<uint32_t>(state.ClearCodeValue), static_cast<uint32_t>(state.NextCode));
    out.Save(state);
}

bool EncodePixels(LzwEncoder &state, const unsigned char *pixels, std::size_t count, SubBlockSink &sink) {
    const int16_t before = state.CurrentCode;
    const unsigned char *end = pixels + count;
    bool ok;
    switch (state.MinCodeSize) {
    case 2: ok = EncodeWithChildren<2>(state, pixels, end, sink); break;
    case 3: ok = EncodeWithChildren<3>(state, pixels, end, sink); break;
    case 4: ok = EncodeWithChildren<4>(state, pixels, end, sink); break;
    default: ok = EncodeHashed(state, pixels, end, sink); break;
    }
    if (!ok) state.CurrentCode = before; // a stretch before the failed one may have moved it
    return ok;
}

bool FinishImage(LzwEncoder &state, SubBlockSink &sink) {
    CodePacker out(state, &sink);
    const uint32_t next_code = static_cast<uint32_t>(state.NextCode);
    bool ok = true;
    if (state.CurrentCode != CODE_NONE) ok = out.Put(static_cast<uint32_t>(state.CurrentCode), next_code);
    ok = ok && out.Put(static_cast<uint32_t>(state.EndCodeValue), next_code) && out.Flush();
    out.Save(state);
    return ok;
}

} // namespace pixkit::encode
