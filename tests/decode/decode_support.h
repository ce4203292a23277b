// Helpers for the decoder tests: the shared reader (opening a decoder on
// bytes held in memory, reading every record), the byte-by-byte builder and
// the plain reference LZW encoder, under the names these tests use.
#pragma once

#include "files.h"
#include "gif_reader.h"
#include "lzw_reference.h"
#include "literal_lzw.h"
#include "test_gif.h"

namespace decode_test {

using pixkit::test::Bytes;
using pixkit::test::DecodeBytes;
using pixkit::test::DecodedImage;
using pixkit::test::EncodeLzw;
using pixkit::test::GifBuilder;
using pixkit::test::kInterlacePasses;
using pixkit::test::LiteralLzw;
using pixkit::test::LzwOptions;
using pixkit::test::MakeGif;
using pixkit::test::OpenAtImage;
using pixkit::test::OpenBytes;
using pixkit::test::PackCodes;
using pixkit::test::ReadAll;
using pixkit::test::ReadBytes;
using pixkit::test::RowOrder;

} // namespace decode_test
