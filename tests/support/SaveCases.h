#pragma once

// The files of the save table, tests/data/save-cases.json, which the editor's
// and the page's tests both run: each file by the name its rows give it, and
// what a save of the cleared strip makes of one.

#include "support/Fixtures.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace fixtures {

// The names of the table's files.
inline QStringList saveCaseNames()
{
    return {QStringLiteral("firmware"), QStringLiteral("other"),     QStringLiteral("unlike"),
            QStringLiteral("short"),    QStringLiteral("at-offset"), QStringLiteral("inside"),
            QStringLiteral("empty")};
}

// The file the table names `name`; none for a name it does not give.
inline std::optional<QByteArray> saveCaseFile(const QString &name)
{
    // Another firmware: 100 bytes longer than the first, and every byte
    // outside the block unlike its, so that bytes taken from the wrong one of
    // the two show.
    const auto other = [] {
        QByteArray image = unlikeFirmwareImage(FirmwareSize + 100);
        fillRandomGlyphs(image, 42);
        setSavedWidths(image);
        return image;
    };
    if (name == QLatin1StringView("firmware"))
        return savedFirmware(41);
    if (name == QLatin1StringView("other"))
        return other();
    if (name == QLatin1StringView("unlike")) {
        QByteArray image = other();
        image[recordByte(4, mirolan::GlyphBytes)] = char(0x40);
        return image;
    }
    if (name == QLatin1StringView("short"))
        return unlikeFirmwareImage(mirolan::FontBlockOffset - 1);
    if (name == QLatin1StringView("at-offset"))
        return unlikeFirmwareImage(mirolan::FontBlockOffset);
    if (name == QLatin1StringView("inside"))
        return unlikeFirmwareImage(mirolan::FontBlockEnd - 5);
    if (name == QLatin1StringView("empty"))
        return QByteArray();
    return std::nullopt;
}

// `file` once a save of the cleared strip has written it: ten empty glyphs
// and the nine width bytes, the file grown to hold them where it ended
// inside the block or at its start, every other byte its own.
inline QByteArray savedClear(QByteArray file)
{
    if (file.size() < mirolan::FontBlockEnd)
        file.resize(mirolan::FontBlockEnd, '\0');
    for (int k = 0; k < mirolan::GlyphCount; ++k) {
        for (qsizetype b = 0; b < mirolan::GlyphBytes; ++b)
            file[recordByte(k, b)] = '\0';
        if (k + 1 < mirolan::GlyphCount)
            file[recordByte(k, mirolan::GlyphBytes)] = char(mirolan::WidthByte);
    }
    return file;
}

} // namespace fixtures
