#pragma once

// The glyph block of the firmware and the strip: decoding, encoding, and
// patching a block into a firmware image held in memory. No files here.

#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/Layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace mirolan::engine {

using Byte = std::uint8_t;
using GlyphCode = std::array<Byte, GlyphBytes>;  // the bitmap bytes of one record
using Block = std::array<Byte, BlockLength>;     // the whole block, 729 bytes

// The contract of every function that takes a block: BlockLength bytes. Any
// other length is a programming error, refused with an Error.
void requireBlock(std::span<const Byte> block);

// Paints the ink of the ten glyphs of `block` into `strip`; clear bits leave
// pixels as they are, so the caller blanks the strip first. A block of another
// length than BlockLength, or a strip that is not one (requireStrip), is
// refused with an Error before anything is painted.
void decodeBlock(std::span<const Byte> block, Image &strip);

// decodeBlock of the block inside a whole firmware image; an image too short to
// hold it is refused with shortImageError's reason.
void decodeImage(std::span<const Byte> image, Image &strip);

// The 72 bitmap bytes of glyph n (1..10) read from the strip; only pixels that
// are exactly RGB(0,0,0) set a bit. Another n, or a strip that is not one, is
// refused with an Error.
GlyphCode glyphCode(const Image &strip, int n);

// The 729 bytes the strip stands for: each glyph's bitmap, then the width
// byte, but after the last glyph. A strip that is not one is refused.
Block encodeBlock(const Image &strip);

// Writes `block` over the image at FontBlockOffset, every other byte kept. An
// image ending inside the block grows to end exactly at FontBlockEnd; one that
// ends before FontBlockOffset is not a firmware of ours and is refused, and so
// is a block of other than BlockLength bytes, before any byte changes.
void patchBlock(std::vector<Byte> &image, std::span<const Byte> block, std::int64_t offset = FontBlockOffset);

// The length of a firmware image of `size` bytes once the block is patched
// into it: the same, or FontBlockEnd for one that ends inside the block. One
// that cannot take the block is refused with unpatchableImageError's reason.
std::int64_t patchedSize(std::int64_t size, std::int64_t offset = FontBlockOffset);

// The refusal of a firmware image of `size` bytes too short to hold the glyph
// block, or none when it holds it. With the file `path` it came from:
// «Не удалось открыть файл <path>: файл слишком короткий для блока глифов: …»;
// without, the reason alone, for an image in memory.
std::optional<Error> shortImageError(std::int64_t size, std::string_view path = {},
                                     std::int64_t offset = FontBlockOffset);

// The refusal of a firmware image of `size` bytes that cannot take the glyph
// block (it ends before the block starts), or none when it can. With the file
// `path` to be written: «Не удалось записать файл <path>: файл слишком короткий: …».
std::optional<Error> unpatchableImageError(std::int64_t size, std::string_view path = {},
                                           std::int64_t offset = FontBlockOffset);

// A text of binary digits, most significant first, with an optional trailing
// "B" or "b", as a number; 0 for any other character. Wraps past 64 bits.
std::uint64_t binToInt(std::string_view text);

} // namespace mirolan::engine
