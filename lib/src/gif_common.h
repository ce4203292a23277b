// What the decoder and the encoder share: the head of their private states
// (the flags word whose bit 0 tells a writer's state from a reader's), the
// size of the stream buffer, the limits of the LZW code stream, and the
// status their internal steps return, with the two functions through which
// each side's entry points store it in _GifError (Report, ReportOpen).
#pragma once

#include "alloc.h"

#include <pixkit/gif.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pixkit {

// An internal step's outcome: kOk or the code of its failure (DEC_ERR_* on
// the decoder's side, ENC_ERR_* on the encoder's).
using Status = int16_t;
inline constexpr Status kOk = 0;

// An entry point's result: 1 for success; else 0, with the failure's code
// stored in _GifError. A success leaves the store as it was.
inline int16_t Report(Status status) {
    if (status == kOk) return 1;
    _GifError = status;
    return 0;
}

// An open's result: the new record, with the store cleared; or nullptr,
// with the failure's code stored.
inline GifFileInfo *ReportOpen(Status status, detail::Owned<GifFileInfo> gif = nullptr) {
    _GifError = status;
    return status == kOk ? gif.release() : nullptr;
}

// Bit 0 of StateFlags: set in a writer's state, never in a reader's, which
// is how each side recognises the other's records.
inline constexpr uint16_t kOpenedForWrite = 1;

// The first fields of both sides' states.
struct StateHead {
    uint16_t StateFlags = 0; // kOpenedForWrite and the encoder's own bits; 0 in a reader's
    int16_t Handle = -1;     // the file handle the stream reads or writes
};

// The flags word that begins the state of a record, read as bytes (the
// record does not say whose state it holds); 0 for no record or no state.
inline uint16_t StateFlagsOf(const GifFileInfo *gif) {
    if (gif == nullptr || gif->Private == nullptr) return 0;
    uint16_t flags = 0;
    std::memcpy(&flags, gif->Private, sizeof flags);
    return flags;
}

// Both streams are fully buffered through a buffer of this size in their
// state.
inline constexpr std::size_t kStreamBufferSize = 16384;

// The LZW code stream: codes at most 12 bits wide, table codes up to 4095.
// The constants the format's description names (MAX_CODE_WIDTH,
// MAX_TABLE_CODE, CODE_UNSET, CODE_NONE, PixelMasks) keep those names on
// both sides; the library's own constants are written kName.
inline constexpr int MAX_CODE_WIDTH = 12;
inline constexpr int16_t MAX_TABLE_CODE = 4095;
inline constexpr std::size_t kTableSize = MAX_TABLE_CODE + 1;

} // namespace pixkit
