#pragma once

// The engine's glyph codec over QByteArray and a strip held as a QImage, for
// the parts of the program that still hold them so. Errors come as the Qt
// side's Error, with the same words.

#include "core/Error.h"
#include "engine/Codec.h"
#include "engine/Layout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace mirolan {

// The engine's block layout, in the sizes QByteArray counts in.
inline constexpr qsizetype FontBlockOffset = engine::FontBlockOffset;  // first byte of glyph 0
inline constexpr int GlyphCount = engine::GlyphCount;
inline constexpr qsizetype GlyphStride = engine::GlyphStride;  // bytes per glyph record
inline constexpr qsizetype GlyphBytes = engine::GlyphBytes;    // bitmap bytes of a record
inline constexpr std::uint8_t WidthByte = engine::WidthByte;   // last byte of a record: width 18
inline constexpr qsizetype BlockLength = engine::BlockLength;  // 729
inline constexpr qsizetype FontBlockEnd = engine::FontBlockEnd;  // 9,238,702

using engine::GlyphCode;

// Paints the ink of the ten glyphs of `image` into `strip`; clear bits leave
// pixels as they are, so the caller blanks the strip first. An image too short
// to hold the block, or a strip that is not one (requireStrip), is refused with
// an Error before anything is painted.
void DecodeFontBlock(QByteArrayView image, QImage &strip);

// DecodeFontBlock of the 729 bytes of the block alone, as read from a file; a
// block of another length is refused with an Error as well.
void DecodeGlyphBlock(QByteArrayView block, QImage &strip);

// The 72 bitmap bytes of glyph n (1..10) read from the strip; only pixels that
// are exactly RGB(0,0,0) set a bit. Another n, or a strip that is not one, is
// refused with an Error.
GlyphCode CreateCode(const QImage &strip, int n);

// A text of binary digits, most significant first, with an optional trailing
// "B"/"b", as a number; 0 for any other character. Wraps past 64 bits.
std::uint64_t BinToInt(QStringView text);

// The 729 bytes the strip stands for; a strip that is not one is refused with
// an Error.
QByteArray EncodeFontBlock(const QImage &strip);

// Writes `block` over the image at FontBlockOffset, every other byte kept. An
// image ending inside the block grows to end exactly at FontBlockEnd; one that
// ends before FontBlockOffset is not a firmware of ours and is refused, and so
// is a block of other than BlockLength bytes, before any byte changes.
void PatchFontBlock(QByteArray &image, QByteArrayView block);

// The refusal of a firmware image of `size` bytes too short to hold the glyph
// block, or none when it holds it. With the file `path` it came from:
// «Не удалось открыть файл <path>: файл слишком короткий для блока глифов: …»;
// without, the reason alone, for an image in memory.
std::optional<Error> shortImageError(qsizetype size, const QString &path = {});

// The refusal of a firmware image of `size` bytes that cannot take the glyph
// block (it ends before the block starts), or none when it can. With the file
// `path` to be written: «Не удалось записать файл <path>: файл слишком короткий: …».
std::optional<Error> unpatchableImageError(qsizetype size, const QString &path = {});

} // namespace mirolan
