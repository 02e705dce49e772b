#pragma once

// The glyph codec and the zoom over QByteArray and QImage, for tests that
// build and check firmware images and strips the Qt way: thin calls of the
// engine, whose own tests check the rules themselves.

#include "core/GlyphStrip.h"
#include "core/ImageView.h"
#include "engine/Codec.h"
#include "engine/Layout.h"
#include "engine/Zoom.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <span>
#include <utility>

namespace mirolan {

inline constexpr qsizetype FontBlockOffset = engine::FontBlockOffset;  // first byte of glyph 0
inline constexpr int GlyphCount = engine::GlyphCount;
inline constexpr qsizetype GlyphStride = engine::GlyphStride;
inline constexpr qsizetype GlyphBytes = engine::GlyphBytes;
inline constexpr std::uint8_t WidthByte = engine::WidthByte;
inline constexpr qsizetype BlockLength = engine::BlockLength;  // 729
inline constexpr qsizetype FontBlockEnd = engine::FontBlockEnd;
inline constexpr int ZoomWidth = engine::ZoomWidth;
inline constexpr int ZoomHeight = engine::ZoomHeight;
inline constexpr QRgb GridLine = engine::GridLine;
inline constexpr QRgb CellBoundary = engine::CellBoundary;

using engine::GlyphCode;

inline std::span<const engine::Byte> engineBytes(QByteArrayView bytes)
{
    return {reinterpret_cast<const engine::Byte *>(bytes.data()), std::size_t(bytes.size())};
}

// An engine image as a QImage of its own.
inline QImage toQImage(const engine::Image &image)
{
    return imageView(image).copy();
}

// The ink of the block inside a whole firmware image painted into `strip`.
inline void DecodeFontBlock(QByteArrayView image, QImage &strip)
{
    engine::Image decoded = engineImage(strip);
    engine::decodeImage(engineBytes(image), decoded);
    strip = imageView(std::as_const(decoded)).copy();
}

// The same of the 729 bytes of the block alone.
inline void DecodeGlyphBlock(QByteArrayView block, QImage &strip)
{
    engine::Image decoded = engineImage(strip);
    engine::decodeBlock(engineBytes(block), decoded);
    strip = imageView(std::as_const(decoded)).copy();
}

inline QByteArray EncodeFontBlock(const QImage &strip)
{
    const engine::Block block = engine::encodeBlock(engineImage(strip));
    return QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size()));
}

inline void PatchFontBlock(QByteArray &image, QByteArrayView block)
{
    engine::requireBlock(engineBytes(block));
    image.resize(qsizetype(engine::patchedSize(image.size())));
    std::copy(block.begin(), block.end(), image.begin() + FontBlockOffset);
}

// The 720 x 128 zoom of a strip.
inline void drawZoom(const QImage &strip, bool grid, QImage &zoom)
{
    engine::Image drawn(ZoomWidth, ZoomHeight);
    engine::drawZoom(engineImage(strip), grid, drawn);
    zoom = imageView(std::as_const(drawn)).copy();
}

} // namespace mirolan
