#pragma once

// Where the firmware keeps its ten digit glyphs, and the moves between those
// bytes and the strip. Pure operations on memory: no files here.

#include "core/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace mirolan {

inline constexpr qsizetype FontBlockOffset = 0x8CF5D5;  // first byte of glyph 0
inline constexpr int GlyphCount = 10;
inline constexpr qsizetype GlyphStride = 73;            // bytes per glyph record
inline constexpr qsizetype GlyphBytes = 72;             // bitmap bytes of a record
inline constexpr std::uint8_t WidthByte = 0x12;         // last byte of a record: width 18
// Ten records less the width byte of the last: the byte after glyph 9's bitmap
// belongs to the firmware and is never touched.
inline constexpr qsizetype BlockLength = GlyphCount * GlyphStride - 1;    // 729
inline constexpr qsizetype FontBlockEnd = FontBlockOffset + BlockLength;  // 9,238,702

using GlyphCode = std::array<std::uint8_t, GlyphBytes>;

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
