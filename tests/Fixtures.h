#pragma once

// Firmware images of the real size with known bytes, made by the tests.

#include "FontBlock.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace fixtures {

// Every byte a known function of its offset, so any byte that moves or changes
// shows up in a comparison.
inline QByteArray firmwareImage(qsizetype size = mirolan::FontBlockEnd + 4096)
{
    QByteArray image(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        image[i] = char((i * 131 + (i >> 9)) & 0xff);
    return image;
}

// Random bitmap bytes for all ten records; the width bytes keep what was there.
inline void fillRandomGlyphs(QByteArray &image, quint32 seed)
{
    QRandomGenerator random(seed);
    for (int k = 0; k < mirolan::GlyphCount; ++k) {
        for (qsizetype b = 0; b < mirolan::GlyphBytes; ++b)
            image[mirolan::FontBlockOffset + k * mirolan::GlyphStride + b] = char(random.bounded(256));
    }
}

inline qsizetype recordByte(int glyph, qsizetype byte)
{
    return mirolan::FontBlockOffset + glyph * mirolan::GlyphStride + byte;
}

} // namespace fixtures
